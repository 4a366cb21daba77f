#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <optional>

class QLineEdit;

// Rules of the image counter: the number of the last picture saved in multi-image mode
// (the "counter", shown in the Count box as counter + 1) kept between Min and Max.
namespace imagecount {

struct Boxes {
    QString count;
    QString min;
    QString max;
};

struct Result {
    Boxes boxes;     // what the three boxes show afterwards
    int32_t counter; // the stored counter
};

// Whole value of a box; empty reads as 0.
int32_t value(const QString& box);
// Max in force: none for an empty (or zero) box.
std::optional<int32_t> maxOf(const QString& box);

// Leaving each box, given what the boxes hold and the stored counter.
Result leaveMin(const Boxes& b, int32_t counter);
Result leaveMax(const Boxes& b, int32_t counter);
Result leaveCount(const Boxes& b, int32_t counter);

// After a picture was saved as number `counter`: with Max in force and reached, the next
// picture starts again at Min.
int32_t wrapAfterSave(int32_t counter, const QString& minBox, const QString& maxBox);

// The key filter of the boxes: of the printable characters only digits pass.
bool acceptsKey(int key, const QString& text);

} // namespace imagecount

// The image counter panel `picImageCount` with the boxes "Count", "Min" and "Max". The
// counter lives in the caller's state (the picture store's multi counter).
class ImageCounter : public QWidget {
    Q_OBJECT
public:
    ImageCounter(int32_t& counter, QWidget* parent = nullptr);

    QLineEdit* txtImageCount = nullptr;
    QLineEdit* txtImageMin = nullptr;
    QLineEdit* txtImageMax = nullptr;

    int32_t minValue() const;
    std::optional<int32_t> maxValue() const;

    // Focus-out handling of each box (also callable directly).
    void leaveCount();
    void leaveMin();
    void leaveMax();

    // For the capture paths: applies the Min/Max wrap after a save and shows the counter.
    void savedPicture();
    // Shows the counter after it was changed elsewhere.
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    imagecount::Boxes boxes() const;
    void apply(const imagecount::Result& r);

    int32_t& m_counter;
};
