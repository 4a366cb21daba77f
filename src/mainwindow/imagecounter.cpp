/*
 * Keeps a saved-picture counter between a Min and a Max entered in three digit boxes. The pure
 * functions in imagecount take the box texts and the counter and return the new texts and counter;
 * ImageCounter wires its three QLineEdits to them. The counter is a reference to the caller's
 * variable, written by apply(), by edits of Count, and by savedPicture(). On focus-out,
 * eventFilter calls a leave method, which reads the boxes, computes a Result and lets apply()
 * write back only the texts that changed. Count always shows counter + 1.
 */
#include "mainwindow/imagecounter.h"

#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace imagecount {

int32_t value(const QString& box)
{
    // toInt yields 0 for an empty or unparsable text, which is how an empty box reads as 0.
    return box.trimmed().toInt(); // at most 6 digits: always fits
}

std::optional<int32_t> maxOf(const QString& box)
{
    const int32_t v = value(box);
    // A Max of 0 counts as no limit, the same as an empty box.
    if (box.trimmed().isEmpty() || v == 0)
        return std::nullopt;
    return v;
}

namespace {

// The Count box always ends showing counter + 1.
Result finish(Boxes b, int32_t counter)
{
    // Widened to 64 bits before adding 1, so counter + 1 cannot overflow int32_t.
    b.count = QString::number(static_cast<qint64>(counter) + 1);
    return {b, counter};
}

} // namespace

Result leaveMin(const Boxes& in, int32_t counter)
{
    Boxes b = in;
    const int32_t min = value(b.min);
    // An empty Min reads as 0 and is rewritten as "0".
    if (min == 0)
        b.min = QStringLiteral("0");
    // Example: with Min 5 and counter 2, the counter becomes 4, so Count shows 5.
    if (min - 1 > counter)
        counter = min - 1;
    return finish(b, counter);
}

Result leaveMax(const Boxes& in, int32_t counter)
{
    Boxes b = in;
    // A Max box reading 0, such as "0" or "000", is emptied to show that no limit applies.
    if (!b.max.isEmpty() && value(b.max) == 0)
        b.max.clear();
    // The counter is the number of the last saved picture; once it has reached Max the next
    // save would go past Max, so reaching counts as exceeding.
    if (const auto max = maxOf(b.max); max && counter >= *max)
        counter = value(b.min) - 1;
    return finish(b, counter);
}

Result leaveCount(const Boxes& b, int32_t counter)
{
    // The typed Count wins over the stored counter: Count 7 gives counter 6 before clamping.
    counter = value(b.count) - 1;
    const int32_t min = value(b.min);
    if (min > counter)
        counter = min - 1;
    // Count may be Max but not more (counter Max − 1); Count = Max + 1 would save one
    // picture past the limit before the wrap.
    if (const auto max = maxOf(b.max); max && counter >= *max)
        counter = *max - 1;
    return finish(b, counter);
}

int32_t wrapAfterSave(int32_t counter, const QString& minBox, const QString& maxBox)
{
    // Example: Min 1, Max 10, counter 10 gives 0, so the next picture is number 1.
    if (const auto max = maxOf(maxBox); max && counter >= *max)
        return value(minBox) - 1;
    return counter;
}

bool acceptsKey(int key, const QString& text)
{
    // Backspace passes explicitly.
    if (key == Qt::Key_Backspace)
        return true;
    // Navigation, Tab, Enter, Delete and the clipboard shortcuts carry no printable
    // character; only printable characters other than digits are refused.
    if (text.isEmpty() || text[0].unicode() < 0x20 || text[0].unicode() == 0x7F)
        return true;
    // Multi-character key text is refused here; pasted text is left to the box's validator.
    return text.size() == 1 && text[0] >= QLatin1Char('0') && text[0] <= QLatin1Char('9');
}

} // namespace imagecount

ImageCounter::ImageCounter(int32_t& counter, QWidget* parent) : QWidget(parent), m_counter(counter)
{
    setObjectName(QStringLiteral("picImageCount"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setSpacing(2);

    auto makeBox = [this, grid](const char* name, const QString& caption, const QString& text, int column) {
        auto* label = new QLabel(caption, this);
        auto* box = new QLineEdit(text, this);
        box->setObjectName(QLatin1String(name));
        box->setMaxLength(6);
        // Pasted text obeys the same rule as typing.
        box->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), box));
        // The panel itself filters each box, for the key rule and the focus-out handling.
        box->installEventFilter(this);
        grid->addWidget(label, 0, column);
        grid->addWidget(box, 1, column);
        return box;
    };
    txtImageCount = makeBox("txtImageCount", QStringLiteral("Count"), QStringLiteral("1"), 0);
    txtImageMin = makeBox("txtImageMin", QStringLiteral("Min"), QStringLiteral("1"), 1);
    txtImageMax = makeBox("txtImageMax", QStringLiteral("Max"), QStringLiteral("100"), 2);
    // Resets the caller's counter so that it matches the initial Count of "1".
    m_counter = 0;
    // Typing in Count updates the counter at once, unclamped; Min and Max apply only when the box
    // loses focus.
    connect(txtImageCount, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_counter = imagecount::value(text) - 1; });
}

int32_t ImageCounter::minValue() const { return imagecount::value(txtImageMin->text()); }

std::optional<int32_t> ImageCounter::maxValue() const { return imagecount::maxOf(txtImageMax->text()); }

imagecount::Boxes ImageCounter::boxes() const
{
    return {txtImageCount->text(), txtImageMin->text(), txtImageMax->text()};
}

void ImageCounter::apply(const imagecount::Result& r)
{
    m_counter = r.counter;
    // Only changed boxes are rewritten, so an unchanged box keeps its cursor and selection.
    if (txtImageMin->text() != r.boxes.min)
        txtImageMin->setText(r.boxes.min);
    if (txtImageMax->text() != r.boxes.max)
        txtImageMax->setText(r.boxes.max);
    if (txtImageCount->text() != r.boxes.count)
        txtImageCount->setText(r.boxes.count);
}

void ImageCounter::leaveCount() { apply(imagecount::leaveCount(boxes(), m_counter)); }

void ImageCounter::leaveMin() { apply(imagecount::leaveMin(boxes(), m_counter)); }

void ImageCounter::leaveMax() { apply(imagecount::leaveMax(boxes(), m_counter)); }

void ImageCounter::savedPicture()
{
    m_counter = imagecount::wrapAfterSave(m_counter, txtImageMin->text(), txtImageMax->text());
    refresh();
}

void ImageCounter::refresh() { txtImageCount->setText(QString::number(static_cast<qint64>(m_counter) + 1)); }

bool ImageCounter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtImageCount || watched == txtImageMin || watched == txtImageMax) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Returning true drops the key before the box sees it.
            if (!imagecount::acceptsKey(key->key(), key->text()))
                return true;
        } else if (event->type() == QEvent::FocusOut) {
            if (watched == txtImageCount)
                leaveCount();
            else if (watched == txtImageMin)
                leaveMin();
            else
                leaveMax();
        }
    }
    // Focus-out events also reach the base filter, so the box still handles its own focus change.
    return QWidget::eventFilter(watched, event);
}
