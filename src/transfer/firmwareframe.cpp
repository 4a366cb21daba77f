/*
 * Builds the file-settings frame and runs its two jobs: converting chosen files into S-record
 * files with a script block for each, and handing the whole script to the host to run. A choice of
 * files becomes `m_queue`. `startNext` takes one file at a time and `beginFile` reads it into
 * `m_converter`. The zero-interval `m_sliceTimer` then calls `convertSlice` until the converter
 * reports done, and `finishFile` writes the output, appends the block and moves on. `endChoice` is
 * the single way out of a choice, whether it succeeded, was cancelled or failed. `converting()`
 * and `m_transferring` keep a conversion and a transfer from overlapping.
 */
#include "transfer/firmwareframe.h"

#include <QApplication>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QStyle>
#include <QTextCursor>
#include <climits>

namespace {

// Each widget gets an object name equal to its member name.
QPushButton* Button(const QString& text, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QLineEdit* Box(const char* name, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

// Progress bars start hidden, thin and without text; a conversion shows them only when it needs
// them.
QProgressBar* Bar(const char* name, QWidget* parent)
{
    auto* p = new QProgressBar(parent);
    p->setObjectName(QString::fromLatin1(name));
    p->setTextVisible(false);
    p->setMaximumHeight(10);
    p->hide();
    return p;
}

} // namespace

QStringList FirmwareFrame::dialogFilters()
{
    return {QString::fromUtf8("ダウンロード対象 (decApp *App *.ko *.a *.bin *.bmp *.o *.elf)"),
            QString::fromUtf8("全てのファイル (*)")};
}

// The frame is a titled group box; all buttons, boxes and bars are its children and are laid out
// in one column.
FirmwareFrame::FirmwareFrame(FirmwareHost& host, QWidget* parent) : QGroupBox(kCaption, parent), m_host(host)
{
    setObjectName(QStringLiteral("fraFILE"));
    cmdConvert0 = Button(QString::fromUtf8("変換"), "cmdConvert0", this);
    cmdConvert1 = Button(QString::fromUtf8("追加"), "cmdConvert1", this);
    Command1 = Button(QString::fromUtf8("転送"), "Command1", this);
    cmdMacroTextClear = Button(QString(), "cmdMacroTextClear", this);
    cmdMacroTextClear->setIcon(style()->standardIcon(QStyle::SP_DialogResetButton));
    cmdMacroTextClear->setToolTip(QStringLiteral("Clear"));
    txtInputFile = Box("txtInputFile", this);
    txtOutputFile = Box("txtOutputFile", this);
    txtHeaderData = Box("txtHeaderData", this);
    // Until a file has been converted, the header box shows the fallback reader-side name.
    txtHeaderData->setText(QStringLiteral("sample"));
    txtMacro = new QPlainTextEdit(this);
    txtMacro->setObjectName(QStringLiteral("txtMacro"));
    txtMacro->setLineWrapMode(QPlainTextEdit::NoWrap);
    pgrConv0 = Bar("pgrConv0", this);
    pgrConv1 = Bar("pgrConv1", this);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {cmdConvert0, cmdConvert1, Command1, cmdMacroTextClear})
        buttons->addWidget(b);
    auto* layout = new QGridLayout(this);
    layout->addLayout(buttons, 0, 0);
    layout->addWidget(txtInputFile, 1, 0);
    layout->addWidget(txtOutputFile, 2, 0);
    layout->addWidget(txtHeaderData, 3, 0);
    layout->addWidget(pgrConv0, 4, 0);
    layout->addWidget(pgrConv1, 5, 0);
    layout->addWidget(txtMacro, 6, 0);
    resize(360, 300);

    // An interval of 0 runs one slice at each turn of the event loop, so input and painting go on
    // between slices.
    m_sliceTimer.setInterval(0);
    connect(&m_sliceTimer, &QTimer::timeout, this, &FirmwareFrame::convertSlice);
    connect(cmdConvert0, &QPushButton::clicked, this, [this] { convert(false); });
    connect(cmdConvert1, &QPushButton::clicked, this, [this] { convert(true); });
    connect(Command1, &QPushButton::clicked, this, &FirmwareFrame::transfer);
    connect(cmdMacroTextClear, &QPushButton::clicked, txtMacro, &QPlainTextEdit::clear);
}

// A frame destroyed mid-conversion still owes one `restoreOverrideCursor`; `m_cursorSet` tracks
// that debt.
FirmwareFrame::~FirmwareFrame()
{
    if (m_cursorSet)
        QApplication::restoreOverrideCursor();
}

QString FirmwareFrame::script() const
{
    QString text = txtMacro->toPlainText();
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

// The edit keeps `\n` line ends, so blocks built with CR LF are turned back before insertion;
// `script()` restores CR LF on the way out.
void FirmwareFrame::appendBlock(const QString& block)
{
    QString text = block;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QTextCursor cursor = txtMacro->textCursor();
    cursor.movePosition(QTextCursor::End);
    // A script typed or edited by hand may lack its last line end.
    const QString current = txtMacro->toPlainText();
    if (!current.isEmpty() && !current.endsWith(QLatin1Char('\n')))
        text.prepend(QLatin1Char('\n'));
    cursor.insertText(text);
    txtMacro->setTextCursor(cursor);
}

// The clear button is left out, so the script can still be cleared during a conversion or
// transfer.
void FirmwareFrame::setButtonsEnabled(bool on)
{
    for (QPushButton* b : {cmdConvert0, cmdConvert1, Command1})
        b->setEnabled(on);
}

// Ignored while a conversion or transfer runs. The wait cursor and disabled buttons are set before
// the dialog, and every exit path below goes through `endChoice` to undo them.
void FirmwareFrame::convert(bool append)
{
    if (converting() || m_transferring)
        return;
    setButtonsEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_cursorSet = true;
    const QStringList files = m_host.chooseSourceFiles();
    if (files.isEmpty()) {
        endChoice();
        return;
    }
    // Replacing clears the script only after files were chosen, so a cancelled dialog leaves it
    // untouched.
    if (!append)
        txtMacro->clear();
    m_queue = files;
    m_fileCount = int(files.size());
    m_fileNumber = 0;
    // For several files, the buttons other than "追加" are hidden and the file bar counts from 0 to
    // the number of files.
    if (m_fileCount > 1) {
        for (QWidget* b : {static_cast<QWidget*>(cmdConvert0), static_cast<QWidget*>(Command1),
                           static_cast<QWidget*>(cmdMacroTextClear)})
            b->hide();
        pgrConv0->setRange(0, m_fileCount);
        pgrConv0->setValue(0);
        pgrConv0->show();
    }
    startNext();
}

void FirmwareFrame::startNext()
{
    if (m_queue.isEmpty()) {
        endChoice();
        return;
    }
    const QString path = m_queue.takeFirst();
    // Example with 3 files at the second one: the bar is set to 1 and the tooltip reads "33.33% :
    // 2/3" (33.3333 cut to five characters).
    if (m_fileCount > 1) {
        pgrConv0->setValue(m_fileNumber);
        const QString percent = QString::number(double(m_fileNumber) * 100.0 / m_fileCount).left(5);
        pgrConv0->setToolTip(percent + QStringLiteral("% : ") + QString::number(m_fileNumber + 1) + QLatin1Char('/') +
                             QString::number(m_fileCount));
    }
    ++m_fileNumber;
    beginFile(path);
}

void FirmwareFrame::beginFile(const QString& path)
{
    // A refused name ends the whole choice, dropping any files still queued.
    const QString unsafe = srecord::ScriptUnsafeReason(path);
    if (!unsafe.isEmpty()) {
        m_host.warn(unsafe);
        endChoice();
        return;
    }
    m_source = path;
    m_output = srecord::OutputPath(path);
    txtInputFile->setText(m_source);
    txtOutputFile->setText(m_output);
    const CodePage codePage = m_host.codePage();
    m_readerName = srecord::ReaderSideName(path, codePage);
    txtHeaderData->setText(m_readerName);

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_host.warn(QStringLiteral("Cannot read ") + path + QStringLiteral(": ") + file.errorString());
        endChoice();
        return;
    }
    // `readAll` can stop short on an error, so the error state is checked afterwards.
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        m_host.warn(QStringLiteral("Cannot read ") + path + QStringLiteral(": ") + file.errorString());
        endChoice();
        return;
    }
    const qsizetype size = data.size();
    // The header record gets the reader-side name encoded in the host's code page.
    m_converter.emplace(std::move(data), codePage.toBytes(m_readerName));
    // The record bar is for files that take more than one slice; a small one is done at once.
    if (size > srecord::kSliceBytes || m_fileCount > 1) {
        // The bar's maximum is the last byte index, clamped to `int`. An empty file gets 0, and
        // `convertSlice` clamps the value to this maximum.
        pgrConv1->setRange(0, int(std::min<qsizetype>(std::max<qsizetype>(size - 1, 0), INT_MAX)));
        pgrConv1->setValue(0);
        pgrConv1->show();
    }
    m_sliceTimer.start();
}

void FirmwareFrame::convertSlice()
{
    // A reset converter, for example from `endChoice`, can leave one tick queued; it only stops
    // the timer.
    if (!m_converter) {
        m_sliceTimer.stop();
        return;
    }
    const bool done = m_converter->convertSlice();
    pgrConv1->setValue(int(std::min<qsizetype>(m_converter->converted(), pgrConv1->maximum())));
    if (done) {
        m_sliceTimer.stop();
        finishFile();
    }
}

void FirmwareFrame::finishFile()
{
    // Written beside the final name and renamed over it only once complete: a failed write
    // leaves no cut file behind for the script to upload.
    QSaveFile out(m_output);
    // The script block is added only after the whole text is written and committed.
    bool written = out.open(QIODevice::WriteOnly);
    if (written) {
        const QByteArray& text = m_converter->text();
        written = out.write(text) == text.size() && out.commit();
    }
    m_converter.reset();
    pgrConv1->hide();
    if (!written) {
        m_host.warn(QStringLiteral("Cannot write ") + m_output + QStringLiteral(": ") + out.errorString() +
                    QStringLiteral(". The script was not extended."));
        endChoice();
        return;
    }
    // The flash target is kept as the header box's "tag" property; the visible name is replaced by
    // it only for bitmap names.
    const QString target = srecord::FlashTarget(m_readerName);
    txtHeaderData->setProperty("tag", target);
    if (srecord::IsBitmapName(m_readerName))
        txtHeaderData->setText(target);
    // Whether the block gets its bitmap lines depends on the source file's own name, not on the
    // reader-side name.
    appendBlock(srecord::ScriptBlock(m_output, target, srecord::IsBitmapName(srecord::FileNameOf(m_source))));
    startNext();
}

// Clearing the queue and converter here makes `converting()` false. Buttons come back enabled only
// when no transfer is running, and the cursor is restored at most once.
void FirmwareFrame::endChoice()
{
    m_sliceTimer.stop();
    m_converter.reset();
    m_queue.clear();
    pgrConv0->hide();
    pgrConv1->hide();
    for (QWidget* b : {static_cast<QWidget*>(cmdConvert0), static_cast<QWidget*>(Command1),
                       static_cast<QWidget*>(cmdMacroTextClear)})
        b->show();
    setButtonsEnabled(!m_transferring);
    if (m_cursorSet) {
        m_cursorSet = false;
        QApplication::restoreOverrideCursor();
    }
    emit conversionFinished();
}

// The buttons stay disabled until `scriptEnded`, unless the host could not start the script.
void FirmwareFrame::transfer()
{
    if (converting() || m_transferring)
        return;
    setButtonsEnabled(false);
    m_transferring = true;
    if (!m_host.runScript(script())) {
        m_transferring = false;
        setButtonsEnabled(true);
    }
}

void FirmwareFrame::scriptEnded()
{
    // An end heard while no transfer was started from this frame changes nothing.
    if (!m_transferring)
        return;
    m_transferring = false;
    setButtonsEnabled(true);
}
