/*
 * Lets the user mark and inspect the pictures in an ImageArea's four viewers. An event filter on
 * the view area, the viewers and the note boxes turns presses, drags and releases into panning or
 * into a rubber band whose extent, in picture pixels, is kept in Selection. Releasing a band pops
 * up the Coordinate or Zoom menu, and that menu then reads Selection. Area and Coordinate items
 * keep command text in their data, and their check marks decide which areas MarkOverlay draws,
 * together with the parsed note lines and the band. The area calls back through RedrawMarks so
 * that the notes are re-read before the marks are redrawn.
 */
#include "image/imagemarking.h"

#include "app/appstate.h"
#include "image/frmimage.h"
#include "image/imagearea.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegularExpression>

using namespace viewer;

namespace {

// Indexed by the Zoom menu position: item 5 ("1200%") gives factor 12.
constexpr int kZoomFactors[] = {1, 2, 4, 6, 8, 12, 16};
// A note box opens 6400 × 4800 twips large.
constexpr QSize kNoteBoxSize(6400 / 15, 4800 / 15);
// Drags of this many picture pixels or fewer (either way) offer no zoom.
constexpr int kZoomMinimum = 10;

// Checkable menu items whose check the menus set themselves: Qt's own toggle on a click is
// taken back before the item's handler decides.
QAction* AddItem(QMenu* menu, const QString& text, bool checkable, std::function<void()> handler)
{
    QAction* a = menu->addAction(text);
    a->setCheckable(checkable);
    QObject::connect(a, &QAction::triggered, menu, [a, checkable, handler = std::move(handler)] {
        // Qt has already flipped the item when triggered fires, so flipping it back gives the
        // handler the state from before the click. For example, when an unchecked Area item is
        // clicked, Qt checks it, this line unchecks it, and AreaMenu then switches it on itself.
        if (checkable)
            a->setChecked(!a->isChecked());
        handler();
    });
    return a;
}

} // namespace

MarkOverlay::MarkOverlay(ImageMarking& marks, QWidget* parent) : QWidget(parent), m_marks(marks)
{
    setObjectName(QStringLiteral("picMarks"));
    // The overlay sits above the viewers but passes every mouse event through to them, and paints
    // no background, so the pictures stay visible.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void MarkOverlay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Areas and note lines are drawn only while a marks viewer is set; the band is drawn whether
    // or not one is.
    if (m_marks.marksViewer() >= 0) {
        p.setPen(QPen(Qt::blue, 2));
        // Starts at item 1 and skips empty slots.
        for (int i = 1; i < kAreaItems; ++i) {
            QAction* a = m_marks.areaItems[i];
            if (a && a->isChecked())
                p.drawRect(m_marks.areaOnScreen(i));
        }
        p.setPen(QPen(Qt::red, 1));
        for (const QLine& l : m_marks.lineMarks())
            p.drawLine(m_marks.lineOnScreen(l));
    }
    if (m_marks.rubberBandVisible()) {
        p.setPen(QPen(Qt::yellow, 2));
        p.drawRect(m_marks.rubberBand());
    }
}

ImageMarking::ImageMarking(ImageArea& area, CommandBox box, const QString& programTitle, QWidget* window)
    : QObject(&area), m_area(area), m_box(std::move(box)), m_window(window)
{
    QWidget* view = area.viewArea();
    view->installEventFilter(this);
    // From then on eventFilter lets every event pass untouched.
    connect(&area, &ImageArea::destroying, this, [this] { m_areaGone = true; });
    for (int k = 0; k < 4; ++k) {
        area.viewer(k)->installEventFilter(this);
        txtBitmap[k] = new QPlainTextEdit(view);
        txtBitmap[k]->setObjectName(QStringLiteral("txtBitmap%1").arg(k));
        txtBitmap[k]->resize(kNoteBoxSize);
        txtBitmap[k]->hide();
        txtBitmap[k]->installEventFilter(this);
        // The viewport receives the box's mouse events, so double-clicks in the text are caught
        // there.
        txtBitmap[k]->viewport()->installEventFilter(this);
    }
    // The overlay covers the whole view; eventFilter resizes it along with the view area.
    m_overlay = new MarkOverlay(*this, view);
    m_overlay->setGeometry(view->rect());
    m_overlay->show();

    picPosition = new QFrame(view);
    picPosition->setObjectName(QStringLiteral("picPosition"));
    picPosition->setFrameShape(QFrame::Box);
    picPosition->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(picPosition);
    row->setContentsMargins(4, 2, 4, 2);
    // The placeholder sizes the box before any drag; updatePositionText replaces it.
    lblImgPosition = new QLabel(QStringLiteral("XY( XXXX,YYYY) (XXXX,YYYY Pixels: XXXX,YYYY)"), picPosition);
    lblImgPosition->setObjectName(QStringLiteral("lblImgPosition"));
    row->addWidget(lblImgPosition);
    picPosition->adjustSize();
    picPosition->hide();

    mnuArea = new QMenu(QStringLiteral("&Area"), window);
    mnuArea->setObjectName(QStringLiteral("mnuArea"));
    mnuCoodinate = new QMenu(QStringLiteral("&Coodinate"), window);
    mnuCoodinate->setObjectName(QStringLiteral("mnuCoodinate"));
    const QString names[kAreaItems] = {QString(),
                                       QString(),
                                       QStringLiteral("&DECMODE"),
                                       QStringLiteral("&CAPMODE"),
                                       QString(),
                                       QStringLiteral("OCR&1"),
                                       QStringLiteral("OCR&2"),
                                       QStringLiteral("OCR&3"),
                                       QStringLiteral("OCR&4")};
    for (int i = 0; i < kAreaItems; ++i) {
        // Positions 1 and 4 get only separators; this loop stores no action for them.
        if (i == 1 || i == 4) {
            // The OCR windows are items of the reader's tools that stay hidden in the menus.
            mnuArea->addSeparator()->setVisible(i == 1);
            mnuCoodinate->addSeparator()->setVisible(i == 1);
            continue;
        }
        // The note item is not checkable and reads differently in each menu; the other items share
        // one name.
        const QString areaText = i == NoteItem ? QStringLiteral("&Note of Image") : names[i];
        const QString coordText = i == NoteItem ? QStringLiteral("&Paste") : names[i];
        areaItems[i] = AddItem(mnuArea, areaText, i != NoteItem, [this, i] { AreaMenu(i); });
        coordinateItems[i] = AddItem(mnuCoodinate, coordText, i != NoteItem, [this, i] { CoordinateMenu(i); });
        areaItems[i]->setObjectName(QStringLiteral("mnuArea%1").arg(i));
        coordinateItems[i]->setObjectName(QStringLiteral("mnuCoodinate%1").arg(i));
        // Items from Ocr1Item on exist but are hidden.
        if (i >= Ocr1Item) {
            areaItems[i]->setVisible(false);
            coordinateItems[i]->setVisible(false);
        }
    }

    mnuZoom = new QMenu(QStringLiteral("&Zoom"), window);
    mnuZoom->setObjectName(QStringLiteral("mnuZoom"));
    const char* zoomTexts[] = {" 100% (&0)", " 200% (&1)", " 400% (&2)", " 600% (&3)",
                               " 800% (&4)", "1200% (&5)", "1600% (&6)"};
    for (int i = 0; i < 7; ++i)
        AddItem(mnuZoom, QString::fromLatin1(zoomTexts[i]), false, [this, i] {
            ZoomMenu(i);
        })->setObjectName(QStringLiteral("mnuZoom%1").arg(i));

    m_zoom = new frmImage(programTitle, window);
    m_zoom->setZoomMenu(mnuZoom);
    connect(m_zoom, &frmImage::functionKey, this, &ImageMarking::functionKey);

    // Each redraw of viewer k first parses its note text, so the overlay draws the current lines.
    area.RedrawMarks = [this](int k) {
        ReadNoteLines(k);
        fncArea_Redraw(k);
    };
}

ImageMarking::~ImageMarking()
{
    // The application-wide filter exists only during a band drag and must not outlive this object.
    if (m_keysWatched)
        qApp->removeEventFilter(this);
}

// Indices outside 0–6 zoom 1×.
int ImageMarking::ZoomFactor(int index) { return index >= 0 && index < 7 ? kZoomFactors[index] : 1; }

int ImageMarking::viewerIndex(QObject* o) const
{
    for (int k = 0; k < 4; ++k)
        if (o == m_area.viewer(k))
            return k;
    return -1;
}

int ImageMarking::selectedOrMulti() const { return m_area.SelectedViewer(); }

QSize ImageMarking::pictureSize(int k) const
{
    if (k < 0 || k > 3)
        return {};
    const ImageGeometry& g = m_area.state().ImageInfo[k];
    // The stored image geometry is used when both of its sides are positive; otherwise the size of
    // the viewer's own picture is used.
    if (g.width > 0 && g.height > 0)
        return {g.width, g.height};
    return m_area.viewer(k)->picture().size();
}

void ImageMarking::repaintMarks()
{
    // ShowViewer raises viewers, so the overlay and the position box are raised again to stay on
    // top.
    m_overlay->raise();
    picPosition->raise();
    m_overlay->update();
}

QRect ImageMarking::rubberBand() const
{
    if (m_bandViewer < 0)
        return {};
    const QPoint origin = m_area.viewer(m_bandViewer)->pos();
    // Band points are in viewer coordinates; adding the viewer's position gives view-area
    // coordinates. Example: viewer at (10,20), drag from (50,40) to (30,10) gives a rectangle from
    // (40,30) to (60,60).
    return QRect(origin + m_bandStart, origin + m_bandEnd).normalized();
}

QRect ImageMarking::areaOnScreen(int item) const
{
    if (m_marksViewer < 0 || item < 0 || item >= kAreaItems)
        return {};
    // AreaRect holds picture pixels, which are mapped onto the viewer's current geometry.
    return AreaOnScreen(m_area.viewer(m_marksViewer)->geometry(), pictureSize(m_marksViewer), AreaRect[item]);
}

QLine ImageMarking::lineOnScreen(const QLine& l) const
{
    if (m_marksViewer < 0)
        return {};
    const QRect g = m_area.viewer(m_marksViewer)->geometry();
    const QSize pic = pictureSize(m_marksViewer);
    return QLine(PointOnScreen(g, pic, l.p1()), PointOnScreen(g, pic, l.p2()));
}

void ImageMarking::ShowViewer(int k)
{
    if (k < 0 || k > 3)
        return;
    for (QPlainTextEdit* t : txtBitmap)
        t->hide();
    BitmapViewer* v = m_area.viewer(k);
    if (k < 3)
        m_area.SetSelectedViewer(k); // shows it when it has a picture, with its size label
    else if (v->hasPicture())
        v->show();
    v->raise();
    m_area.raiseSizeLabel(k);
    repaintMarks();
}

void ImageMarking::fncArea_Redraw(int k)
{
    if (k == 2)
        return; // Image3 carries no marks of its own; whatever is shown stays
    // A viewer without a picture, or an index outside 0–3, clears the marks viewer, so the overlay
    // then draws no areas or lines.
    m_marksViewer = k >= 0 && k <= 3 && m_area.viewer(k)->hasPicture() ? k : -1;
    repaintMarks();
}

void ImageMarking::ReadNoteLines(int k)
{
    // Lines are rebuilt from scratch: an empty box or an index outside 0–3 leaves no note lines.
    m_lines.clear();
    if (k >= 0 && k <= 3) {
        QPlainTextEdit* box = txtBitmap[k];
        const QString text = box->toPlainText();
        if (!text.isEmpty()) {
            box->hide();
            // CR LF, CR and LF all end a line; lines that ParseNoteLine rejects are dropped.
            static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
            for (const QString& line : text.split(breaks))
                if (auto l = ParseNoteLine(line))
                    m_lines.push_back(*l);
        }
    }
    repaintMarks();
}

void ImageMarking::ClearImage()
{
    for (int k = 0; k < 4; ++k) {
        m_area.clearViewer(k);
        m_area.setPictureBits(k, 0);
        m_area.clearSizeLabel(k);
    }
    // Only the check marks are cleared; the commands kept in the items' data stay, so AreaMenu can
    // switch an area on again.
    for (QAction* a : areaItems)
        if (a)
            a->setChecked(false);
    for (QAction* a : coordinateItems)
        if (a)
            a->setChecked(false);
    m_marksViewer = -1;
    hideBand();
    repaintMarks();
}

void ImageMarking::ResetBitmapLocations()
{
    // Viewers 0–2 return to the origin, undoing any panning.
    for (int k = 0; k < 3; ++k)
        m_area.viewer(k)->move(0, 0);
    repaintMarks();
}

void ImageMarking::setNoteFont(const QFont& font)
{
    for (QPlainTextEdit* t : txtBitmap)
        t->setFont(font);
}

void ImageMarking::CoordinateMenu(int item)
{
    if (!IsAreaItem(item))
        return;
    const int k = selectedOrMulti();
    // Selection still holds the last band after hideBand, which is why this menu, opened on
    // release, can read it.
    AreaRect[item] = Selection;
    const QString command = AreaCommand(item, Selection);
    areaItems[item]->setData(command);
    // The reset command, built for the picture size, is what AreaMenu sends when the area is
    // switched off.
    coordinateItems[item]->setData(ResetCommand(item, pictureSize(k)));
    // A note coordinate is appended to the command box, while any other area replaces the box text
    // and is checked on.
    if (item == NoteItem) {
        m_box.setText(m_box.text() + command);
    } else {
        areaItems[item]->setChecked(true);
        coordinateItems[item]->setChecked(true);
        m_box.setText(command);
    }
    fncArea_Redraw(k);
    m_box.focusAtEnd();
}

void ImageMarking::AreaMenu(int item)
{
    if (!IsAreaItem(item))
        return;
    const int k = selectedOrMulti();
    // Only an area that already has coordinates toggles: on sends the area command, off sends the
    // reset command, and both menus keep the same check.
    if (item != NoteItem && !areaItems[item]->data().toString().isEmpty()) {
        const bool on = !areaItems[item]->isChecked();
        areaItems[item]->setChecked(on);
        coordinateItems[item]->setChecked(on);
        m_box.setText(on ? areaItems[item]->data().toString() : coordinateItems[item]->data().toString());
    }
    fncArea_Redraw(k);
    if (item != NoteItem) {
        m_box.focusAtEnd();
        return;
    }
    // The note item opens the selected viewer's note box at the spot where the right-click placed
    // it.
    QPlainTextEdit* box = txtBitmap[k];
    box->show();
    box->raise();
    box->setFocus();
}

void ImageMarking::ZoomMenu(int index)
{
    // An empty Selection shows no zoom.
    if (Selection.width() <= 0 || Selection.height() <= 0) {
        hideBand();
        return;
    }
    // The viewer of the released band takes priority over the selected one.
    const int k = m_zoomViewer >= 0 ? m_zoomViewer : selectedOrMulti();
    const QPoint corner = m_window ? m_window->geometry().topLeft() : QPoint();
    m_zoom->showZoom(m_area.viewer(k)->picture(), Selection, ZoomFactor(index), corner);
    hideBand();
}

void ImageMarking::hideBand()
{
    // Selection is left unchanged for the menus opened at release.
    m_bandVisible = false;
    m_marking = false;
    picPosition->hide();
    if (m_keysWatched) {
        qApp->removeEventFilter(this);
        m_keysWatched = false;
    }
    m_overlay->update();
}

void ImageMarking::updatePositionText(Qt::KeyboardModifiers mods)
{
    const int k = m_bandViewer;
    if (k < 0)
        return;
    const int sizeOption = m_area.sizeLabelOption(k);
    // Holding Shift changes the text; key events during a drag call this again, so the text
    // follows the modifier.
    lblImgPosition->setText(PositionText(Selection, sizeOption, mods & Qt::ShiftModifier, pictureSize(k)));
    picPosition->adjustSize();
}

void ImageMarking::viewerPressed(int k, QMouseEvent* m)
{
    BitmapViewer* v = m_area.viewer(k);
    // Presses on an empty viewer do nothing, but eventFilter still consumes them.
    if (!v->hasPicture())
        return;
    ReadNoteLines(k);
    ShowViewer(k);
    fncArea_Redraw(k);
    if (m->button() == Qt::RightButton) {
        QPlainTextEdit* box = txtBitmap[k];
        box->hide();
        // The note box is moved to the click point, mapped into the view area, so a later Note of
        // Image opens there.
        box->setGeometry(QRect(v->mapTo(m_area.viewArea(), m->position().toPoint()), kNoteBoxSize));
        mnuArea->popup(m->globalPosition().toPoint());
        return;
    }
    if (m->button() != Qt::LeftButton)
        return;
    // An unstretched picture is panned instead of marked.
    if (!v->Stretch) {
        m_panning = true;
        m_panStart = m->globalPosition().toPoint();
        m_panViewerStart = v->pos();
        v->setCursor(Qt::ClosedHandCursor);
        return;
    }
    // A band is only offered on viewers 0–2.
    if (k > 2)
        return;
    m_zoom->hide();
    m_marking = true;
    m_bandViewer = k;
    m_bandStart = m_bandEnd = m->position().toPoint();
    m_bandVisible = true;
    Selection = QRect();
    updatePositionText(m->modifiers());
    picPosition->move(4, 4);
    picPosition->show();
    picPosition->raise();
    // Watching the whole application lets Shift changes and window deactivation reach eventFilter
    // during the drag.
    if (!m_keysWatched) {
        qApp->installEventFilter(this);
        m_keysWatched = true;
    }
    m_overlay->update();
}

void ImageMarking::viewerMoved(int k, QMouseEvent* m)
{
    BitmapViewer* v = m_area.viewer(k);
    if (m_panning) {
        // Global coordinates are used because the viewer moves under the cursor. Example: press at
        // (100,100) with the viewer at (0,0), then move to (130,90), and the viewer goes to
        // (30,-10).
        v->move(m_panViewerStart + m->globalPosition().toPoint() - m_panStart);
        m_overlay->update();
        return;
    }
    if (!m_marking || k != m_bandViewer || !(m->buttons() & Qt::LeftButton))
        return;
    const QPoint p = m->position().toPoint();
    // The band end is clamped into the viewer before Selection is derived in picture pixels.
    m_bandEnd = QPoint(std::clamp(p.x(), 0, v->width()), std::clamp(p.y(), 0, v->height()));
    Selection = SelectionFromDrag(m_bandStart, m_bandEnd, v->size(), pictureSize(k));
    updatePositionText(m->modifiers());
    m_overlay->update();
}

void ImageMarking::viewerReleased(int k, QMouseEvent* m)
{
    if (m->button() != Qt::LeftButton)
        return;
    if (m_panning) {
        m_panning = false;
        m_area.viewer(k)->unsetCursor();
        return;
    }
    if (!m_marking)
        return;
    // Ctrl offers coordinates; otherwise a band wider and taller than 10 picture pixels offers
    // zoom: 11×11 does, 10×40 does not.
    if (m->modifiers() & Qt::ControlModifier) {
        mnuCoodinate->popup(m->globalPosition().toPoint());
    } else if (Selection.width() > kZoomMinimum && Selection.height() > kZoomMinimum) {
        m_zoomViewer = k;
        mnuZoom->popup(m->globalPosition().toPoint());
    }
    // popup does not block, so the band is hidden at once while Selection stays for the menu
    // handlers.
    hideBand();
}

void ImageMarking::viewerDoubleClicked(int k)
{
    // Only viewers 0 and 1 toggle stretch, and not during a pan.
    if (k > 1 || m_panning)
        return;
    BitmapViewer* v = m_area.viewer(k);
    // An empty viewer is always set to stretch.
    v->Stretch = v->hasPicture() ? !v->Stretch : true;
    m_area.FitViewer(k);
    ShowViewer(k);
    fncArea_Redraw(k);
    hideBand();
}

void ImageMarking::noteBoxLeft(int k) { ReadNoteLines(k); }

bool ImageMarking::eventFilter(QObject* watched, QEvent* e)
{
    if (m_areaGone)
        return false;
    // Focus going to another window ends a marking half-way: no band is left behind.
    if (m_keysWatched && e->type() == QEvent::WindowDeactivate && watched == m_window) {
        hideBand();
        return false;
    }
    // Key events are never consumed here; they only refresh the position text.
    if (m_keysWatched && (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)) {
        if (picPosition->isVisible())
            updatePositionText(static_cast<QKeyEvent*>(e)->modifiers());
        return false;
    }
    if (watched == m_area.viewArea()) {
        if (e->type() == QEvent::Resize)
            m_overlay->setGeometry(m_area.viewArea()->rect());
        // Presses on a viewer stop at the viewer; what arrives here missed them all.
        if (e->type() == QEvent::MouseButtonPress) {
            auto* m = static_cast<QMouseEvent*>(e);
            if (m->button() == Qt::RightButton) {
                emit emptyAreaMenuRequested(m->globalPosition().toPoint());
                return true;
            }
        }
        return false;
    }
    for (int k = 0; k < 4; ++k) {
        QPlainTextEdit* box = txtBitmap[k];
        if (watched == box) {
            if (e->type() == QEvent::FocusOut)
                noteBoxLeft(k);
            if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->matches(QKeySequence::Cut)) {
                box->copy(); // the note keeps its text: Ctrl+X copies only
                return true;
            }
            return false;
        }
        // A double-click inside the note text hides the box.
        if (watched == box->viewport() && e->type() == QEvent::MouseButtonDblClick) {
            box->hide();
            return true;
        }
    }
    const int k = viewerIndex(watched);
    if (k < 0)
        return false;
    switch (e->type()) {
    // Viewer mouse events are consumed, so the viewers themselves never receive them.
    case QEvent::MouseButtonPress: viewerPressed(k, static_cast<QMouseEvent*>(e)); return true;
    case QEvent::MouseMove: viewerMoved(k, static_cast<QMouseEvent*>(e)); return true;
    case QEvent::MouseButtonRelease: viewerReleased(k, static_cast<QMouseEvent*>(e)); return true;
    case QEvent::MouseButtonDblClick: viewerDoubleClicked(k); return true;
    case QEvent::Move:
    // Moving or resizing a viewer shifts its marks, so the overlay repaints; the event still
    // reaches the viewer.
    case QEvent::Resize: m_overlay->update(); return false;
    default: return false;
    }
}
