#pragma once

#include <QObject>
#include <QString>
#include <Qt>

class QLineEdit;
class QWidget;

// The two-digit hexadecimal boxes (framing bytes, the control character) and the transmit box
// in hexadecimal mode accept typed hex digits only, upper-cased. Editing keys (Delete,
// Backspace, arrows, Home/End, Ctrl+A, copy and paste) keep their usual meaning.
namespace HexKeys {

enum class Action { Pass, Insert, Swallow };
struct Decision {
    Action action = Action::Pass;
    QChar character;
};
// `text` is what the key types (empty for editing keys).
Decision classify(int key, const QString& text, Qt::KeyboardModifiers modifiers);

} // namespace HexKeys

// Applies the rule above to a line edit. `boxLimit` > 0 also keeps the box at that many digits
// unless a selection is being replaced.
class HexKeyFilter : public QObject {
public:
    HexKeyFilter(QLineEdit* box, int boxLimit);
    bool active = true;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QLineEdit* m_box;
    int m_limit;
};

// A centred two-digit box with the filter installed, named `name`.
QLineEdit* MakeHexBox(QWidget* parent, const QString& name);
