/*
 * Limits line edits to hexadecimal digits. HexKeys::classify decides, for each key press, whether
 * to pass it on, insert a filtered character or swallow it. HexKeyFilter applies that decision to
 * one box and can cap how many digits it holds. MakeHexBox builds a two-digit box with that
 * filter. The filter is parented to its box, so it lives as long as the box does.
 */
#include "mainwindow/hexboxes.h"

#include "link/framing.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace HexKeys {

Decision classify(int key, const QString& text, Qt::KeyboardModifiers modifiers)
{
    // Any Ctrl, Alt or Meta combination passes, so shortcuts such as select-all, copy and paste
    // reach the box untouched.
    if (text.isEmpty() || (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return {};
    // Keys that type a control character are editing keys (Backspace, Tab, Enter, Delete, Esc).
    const char16_t c = text[0].unicode();
    if (c < 0x20 || c == 0x7F || key == Qt::Key_Backspace || key == Qt::Key_Delete || key == Qt::Key_Tab ||
        key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape)
        return {};
    // FilterHexKey returns 0 for a refused character; otherwise it returns the character to
    // insert.
    const int k = FilterHexKey(c);
    if (k == 0)
        return {Action::Swallow, {}};
    return {Action::Insert, QChar(k)};
}

} // namespace HexKeys

HexKeyFilter::HexKeyFilter(QLineEdit* box, int boxLimit) : QObject(box), m_box(box), m_limit(boxLimit)
{
    box->installEventFilter(this);
}

bool HexKeyFilter::eventFilter(QObject* watched, QEvent* e)
{
    if (!active || watched != m_box || e->type() != QEvent::KeyPress)
        return false;
    auto* ke = static_cast<QKeyEvent*>(e);
    const HexKeys::Decision d = HexKeys::classify(ke->key(), ke->text(), ke->modifiers());
    if (d.action == HexKeys::Action::Pass)
        return false;
    // At the limit a digit is dropped unless a selection would be replaced. Example: a box holding
    // "1F" with no selection ignores a typed "A". A limit of 0 or less means no cap.
    if (d.action == HexKeys::Action::Insert &&
        (m_limit <= 0 || m_box->text().size() < m_limit || m_box->hasSelectedText()))
        m_box->insert(QString(d.character));
    // Both Insert and Swallow end here, so the box never sees the original key and cannot insert
    // the raw character itself.
    return true;
}

QLineEdit* MakeHexBox(QWidget* parent, const QString& name)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setMaxLength(2);
    box->setFixedWidth(28);
    box->setAlignment(Qt::AlignCenter);
    new HexKeyFilter(box, 2);
    return box;
}
