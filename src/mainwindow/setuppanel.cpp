/*
 * Builds the setup panel as a two-by-two grid. The top left holds a detail form with the test
 * settings, the result-set radio buttons, the key buttons and a start-time label; the other three
 * cells are framed tables for results, swing settings and image filter settings. Each result and
 * filter table exists twice, once per result set. m_set picks which pair is shown and which one
 * showResult fills, and chooseResultSet swaps the pair in place. The tables have no layout inside
 * their frames, so fitGrids sizes them whenever a frame is resized or the panel is shown, and
 * button clicks leave the panel only as commandKey signals carrying a key string.
 */
#include "mainwindow/setuppanel.h"

#include "mainwindow/fitgrid.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Grid metrics are written in twips and turned into pixels by integer division, so any remainder
// is dropped.
constexpr int kTwips = fitgrid::kTwipsPerPixel;
constexpr int kColumnWidth = 1000 / kTwips;
constexpr int kFirstColumnWidth = 550 / kTwips;
constexpr int kRowHeight = 375 / kTwips;
// Result grid columns after the row number.
constexpr int kScoreColumn = 3, kTimeColumn = 4, kQualityColumn = 5;

// Row labels as decimal strings from first to last inclusive; Numbers(1, 25) gives "1" to "25",
// and the list is empty when first exceeds last.
QStringList Numbers(int first, int last)
{
    QStringList l;
    for (int i = first; i <= last; ++i)
        l << QString::number(i);
    return l;
}

QStringList Filters() { return {"filter1", "filter2", "filter3", "filter4", "filter5"}; }

// Writes one cell. The item is created on first use with enabled and selectable flags but without
// the editable flag; later writes reuse that item and change only its text and alignment.
void SetCell(QTableWidget* grid, int row, int col, const QString& text, Qt::Alignment align)
{
    QTableWidgetItem* item = grid->item(row, col);
    if (!item) {
        item = new QTableWidgetItem;
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        grid->setItem(row, col, item);
    }
    item->setText(text);
    item->setTextAlignment(align);
}

} // namespace

SetupPanel::SetupPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("picSetup"));
    auto* layout = new QGridLayout(this);

    auto* detail = new QGroupBox(QString::fromUtf8("詳細設定"), this);
    detail->setObjectName(QStringLiteral("fraDetail"));
    auto* form = new QGridLayout(detail);
    // Detail form rows: 0 holds the check count, 1 the gain mode and value, 2 the shutter choice,
    // and 3 and 4 the result-set radios; the key buttons start at row 5.
    txtMaxTest = new QLineEdit(QStringLiteral("64"), detail);
    txtMaxTest->setObjectName(QStringLiteral("txtMaxTest"));
    form->addWidget(new QLabel(QString::fromUtf8("検証数"), detail), 0, 0);
    form->addWidget(txtMaxTest, 0, 1);
    cmbGain = new QComboBox(detail);
    cmbGain->setObjectName(QStringLiteral("cmbGain"));
    cmbGain->addItems({QString::fromUtf8("AGC無効"), QString::fromUtf8("AGC有効"), QString::fromUtf8("スイング")});
    txtGain = new QLineEdit(QStringLiteral("200"), detail);
    txtGain->setObjectName(QStringLiteral("txtGain"));
    form->addWidget(cmbGain, 1, 0);
    form->addWidget(txtGain, 1, 1);
    cmbShutt = new QComboBox(detail);
    cmbShutt->setObjectName(QStringLiteral("cmbShutt"));
    cmbShutt->addItems({"1/60", "1/125", "1/250", "1/500", "1/1000", "1/2000", "1/5000", "1/10000"});
    // Index 2 makes the third shutter entry the starting choice; showResult replaces it when a
    // result carries a shutter index.
    cmbShutt->setCurrentIndex(2);
    form->addWidget(cmbShutt, 2, 0, 1, 2);
    optResult = new QButtonGroup(this);
    const char* options[] = {"設定検証１", "設定検証２"};
    // The button ids 0 and 1 are the result-set numbers, so idClicked hands chooseResultSet the
    // set directly; the first radio is checked to match m_set's starting value of 0.
    for (int k = 0; k < 2; ++k) {
        auto* opt = new QRadioButton(QString::fromUtf8(options[k]), detail);
        opt->setObjectName(QStringLiteral("optResult%1").arg(k));
        opt->setChecked(k == 0);
        optResult->addButton(opt, k);
        form->addWidget(opt, 3 + k, 0, 1, 2);
    }
    connect(optResult, &QButtonGroup::idClicked, this, &SetupPanel::chooseResultSet);

    // The test's keys, so the panel works without the toolbar that carries them.
    const struct {
        const char* caption;
        const char* name;
        const char* key;
    } buttons[] = {{"Setup Test", "cmdSetupTest", "SetupTest"},
                   {"Setup Mode", "cmdSetupMode", "SetupMode"},
                   {"Setup Cancel", "cmdSetupCancel", "SetupCancel"},
                   {"Get Result", "cmdSetupGetRet", "Setup_GetRet"},
                   {"Terminal", "cmdViewTerminal", "View Select"}};
    int row = 5;
    for (const auto& b : buttons) {
        auto* btn = new QPushButton(QString::fromLatin1(b.caption), detail);
        btn->setObjectName(QString::fromLatin1(b.name));
        // Auto-default is off so none of these buttons becomes a default button on gaining focus.
        btn->setAutoDefault(false);
        const QString key = QString::fromLatin1(b.key);
        // The key is captured by value because b only lives for one loop pass; each click re-emits
        // it as commandKey.
        connect(btn, &QPushButton::clicked, this, [this, key] { emit commandKey(key); });
        form->addWidget(btn, row++, 0, 1, 2);
    }
    lblSetupStart = new QLabel(detail);
    lblSetupStart->setObjectName(QStringLiteral("lblSetupStart"));
    form->addWidget(lblSetupStart, row++, 0, 1, 2);
    // Stretching the row after the last widget keeps the form packed at the top of its box.
    form->setRowStretch(row, 1);

    fraResult = new QGroupBox(QString::fromUtf8("検証結果"), this);
    fraResult->setObjectName(QStringLiteral("fraResult"));
    fraSwing = new QGroupBox(QString::fromUtf8("スウィング設定"), this);
    fraSwing->setObjectName(QStringLiteral("fraSwing"));
    fraSettings = new QGroupBox(QString::fromUtf8("画像フィルタ設定"), this);
    fraSettings->setObjectName(QStringLiteral("fraSettings"));

    // Result columns are six named ones followed by the five filter names, eleven in all; score,
    // time and quality are columns 3 to 5.
    const QStringList resultHeaders = QStringList{"OK", "AGC", "Shutt", "score", "time", "quality"} + Filters();
    for (int k = 0; k < 2; ++k) {
        // Both sets get identical grids: 25 result rows and 64 filter rows, labelled from 1, each
        // parented to its frame.
        fgrResult[k] = makeGrid(fraResult, QStringLiteral("fgrResult%1").arg(k), 25, resultHeaders, Numbers(1, 25));
        for (int c : {kScoreColumn, kTimeColumn, kQualityColumn})
            fgrResult[k]->setColumnHidden(c, true); // kept for the record, not shown
        fgrSettings[k] = makeGrid(fraSettings, QStringLiteral("fgrSettings%1").arg(k), 64, Filters(), Numbers(1, 64));
    }
    // The swing grid exists once, with nine rows labelled 0 to 8 and AGC and shutter columns ahead
    // of the filter columns.
    fgrSwing =
        makeGrid(fraSwing, QStringLiteral("fgrSwing"), 9, QStringList{"AGC", "Shutt"} + Filters(), Numbers(0, 8));
    // Set 1's grids start hidden because m_set starts at 0; chooseResultSet swaps visibility
    // later.
    fgrResult[1]->hide();
    fgrSettings[1]->hide();

    layout->addWidget(detail, 0, 0);
    layout->addWidget(fraResult, 0, 1);
    layout->addWidget(fraSwing, 1, 0);
    layout->addWidget(fraSettings, 1, 1);
    // Only column 1 stretches, so the detail column keeps its preferred width (at least 180) and
    // the table frames take the extra room; both rows share the height equally.
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(0, 1);
    layout->setRowStretch(1, 1);
    detail->setMinimumWidth(180);
    fraSwing->setMinimumSize(200, 120);
    fraResult->setMinimumSize(200, 120);
    fraSettings->setMinimumSize(200, 120);
    // Resize events of the three frames reach eventFilter, which refits the grids to the new frame
    // sizes.
    for (QGroupBox* frame : {fraResult, fraSettings, fraSwing})
        frame->installEventFilter(this);
}

// Creates a read-only table inside frame with fixed-size header sections. The frame has no layout,
// so the grid is placed by hand at the frame's inner margin and left for FitGrid to size.
QTableWidget* SetupPanel::makeGrid(QGroupBox* frame, const QString& name, int rows, const QStringList& headers,
                                   const QStringList& rowLabels)
{
    auto* grid = new QTableWidget(rows, int(headers.size()), frame);
    grid->setObjectName(name);
    grid->setHorizontalHeaderLabels(headers);
    grid->setVerticalHeaderLabels(rowLabels);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const QFont headerFont(QStringLiteral("MS Serif Serif"), 12, QFont::Bold);
    QFont cellFont(QStringLiteral("Terminal"), 14, QFont::Bold);
    cellFont.setStyleHint(QFont::TypeWriter);
    grid->setFont(cellFont);
    for (QHeaderView* h : {grid->horizontalHeader(), grid->verticalHeader()}) {
        h->setFont(headerFont);
        h->setDefaultAlignment(Qt::AlignCenter);
        // Fixed resize mode stops the user from dragging sections, so the default sizes set below
        // hold.
        h->setSectionResizeMode(QHeaderView::Fixed);
        h->setHighlightSections(false);
    }
    grid->horizontalHeader()->setDefaultSectionSize(kColumnWidth);
    grid->horizontalHeader()->setFixedHeight(kRowHeight);
    grid->verticalHeader()->setDefaultSectionSize(kRowHeight);
    // Rows may not shrink below kRowHeight, which also fixes the horizontal header's height, so
    // header and rows match.
    grid->verticalHeader()->setMinimumSectionSize(kRowHeight);
    grid->verticalHeader()->setFixedWidth(kFirstColumnWidth);
    grid->move(8, 22); // the margins kept inside the frame
    return grid;
}

// Switches the visible result and filter grids to set, ignoring any value other than 0 and 1. The
// radio is checked here so that a call from code also updates the button group.
void SetupPanel::chooseResultSet(int set)
{
    if (set != 0 && set != 1)
        return;
    optResult->button(set)->setChecked(true);
    // Choosing the set already shown changes nothing more.
    if (set == m_set)
        return;
    const int other = m_set;
    m_set = set;
    // The newly shown grid takes the old one's geometry, so it appears exactly where the hidden
    // one was before fitGrids sizes it to the frame.
    for (auto* grids : {&fgrResult, &fgrSettings}) {
        (*grids)[set]->setGeometry((*grids)[other]->geometry());
        (*grids)[other]->hide();
        (*grids)[set]->show();
    }
    fitGrids();
}

// Fills the chosen set from a parsed result. The detail fields change only for values the result
// carries, and absent ones keep what they show.
void SetupPanel::showResult(const setupreport::Result& result)
{
    if (result.shutter)
        cmbShutt->setCurrentIndex(*result.shutter);
    if (result.gain)
        txtGain->setText(*result.gain);
    if (result.checkCount)
        txtMaxTest->setText(*result.checkCount);

    QTableWidget* settings = fgrSettings[m_set];
    // Updates stay off while the cells are filled, so the table repaints once rather than once per
    // cell.
    settings->setUpdatesEnabled(false);
    // Each filter row carries a 1-based row number, so row 1 lands in table row 0; its five cells
    // fill the five filter columns.
    for (const setupreport::FilterRow& f : result.filters)
        for (int c = 0; c < 5; ++c)
            SetCell(settings, f.row - 1, c, f.cells[c], Qt::AlignRight | Qt::AlignVCenter);
    settings->setUpdatesEnabled(true);

    QTableWidget* grid = fgrResult[m_set];
    grid->setUpdatesEnabled(false);
    // Every row of the result grid is rewritten. Rows past the result's end and columns past a
    // row's cells get empty text from QStringList::value, so three result rows leave rows 3 to 24
    // blank and clear an earlier fetch.
    for (int r = 0; r < grid->rowCount(); ++r) {
        const QStringList cells = r < result.rows.size() ? result.rows[r].cells() : QStringList();
        for (int c = 0; c < grid->columnCount(); ++c)
            SetCell(grid, r, c, cells.value(c), Qt::AlignRight | Qt::AlignVCenter);
    }
    grid->setUpdatesEnabled(true);
}

void SetupPanel::setStartTime(const QString& text) { lblSetupStart->setText(text); }

// Only the current set's grids are fitted; the hidden pair is fitted when chooseResultSet shows
// it.
void SetupPanel::fitGrids()
{
    FitGrid(fgrResult[m_set], fraResult);
    FitGrid(fgrSettings[m_set], fraSettings);
    FitGrid(fgrSwing, fraSwing);
}

bool SetupPanel::eventFilter(QObject* watched, QEvent* e)
{
    // The frames learn their size from the layout after the panel's own resize.
    if (e->type() == QEvent::Resize && (watched == fraResult || watched == fraSettings || watched == fraSwing))
        fitGrids();
    // The event is never consumed, so the frames still handle their own resize.
    return QWidget::eventFilter(watched, e);
}

void SetupPanel::showEvent(QShowEvent* e)
{
    // Fitting on show also covers frames whose sizes changed while the panel was hidden.
    QWidget::showEvent(e);
    fitGrids();
}
