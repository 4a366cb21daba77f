/*
 * Maps a key code with its Shift, Ctrl and Alt state to a FunctionKeyAction, and steps a serial
 * speed through a fixed table. FunctionKeyFor first drops every other modifier and rejects any Alt
 * combination, then picks a function-key action by the exact modifier combination held. command()
 * and of() build the results; command() leaves the action at None for an empty key text. Only a
 * key that is not one of the listed F keys can reach the Shift+Ctrl speed keys. Those keys and
 * NextSerialSpeed use the same kSpeeds table.
 */
#include "mainwindow/functionkeys.h"

#include <array>

namespace {

// Ascending order matters: digit keys 0..4 index this table directly, and NextSerialSpeed takes
// neighbours as the next faster or slower speed.
constexpr std::array<int, 5> kSpeeds = {9600, 19200, 38400, 57600, 115200};

// Shift+Ctrl+0..4: the digit keys, as plain or shifted (US layout) characters; -1 for others.
int SpeedDigitKey(int key)
{
    switch (key) {
    case Qt::Key_0:
    case Qt::Key_ParenRight: return 0;
    case Qt::Key_1:
    case Qt::Key_Exclam: return 1;
    case Qt::Key_2:
    case Qt::Key_At: return 2;
    case Qt::Key_3:
    case Qt::Key_NumberSign: return 3;
    case Qt::Key_4:
    case Qt::Key_Dollar: return 4;
    default: return -1;
    }
}

// Shift+Ctrl with the backslash key (one speed up) or the quote key (one speed down).
int SpeedStepKey(int key)
{
    switch (key) {
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return +1;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return -1;
    default: return 0;
    }
}

FunctionKeyAction command(const char* key)
{
    FunctionKeyAction a;
    // An empty text leaves the action None, so each ternary chain below can end in "" for a
    // combination that does nothing.
    if (key && *key) {
        a.kind = FunctionKeyAction::Command;
        a.text = QString::fromLatin1(key);
    }
    return a;
}

FunctionKeyAction of(FunctionKeyAction::Kind kind, const char* text = "")
{
    FunctionKeyAction a;
    a.kind = kind;
    a.text = QString::fromLatin1(text);
    return a;
}

} // namespace

FunctionKeyAction FunctionKeyFor(int key, Qt::KeyboardModifiers modifiers)
{
    // Meta and keypad flags are masked off, so a keypad or Meta bit does not stop a match.
    const Qt::KeyboardModifiers mods = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (mods & Qt::AltModifier)
        return {};
    // These are exact comparisons: with Shift+Ctrl held none of none, shift or ctrl is true, so F1
    // with both gives "" and returns None.
    const bool none = mods == Qt::NoModifier;
    const bool shift = mods == Qt::ShiftModifier;
    const bool ctrl = mods == Qt::ControlModifier;
    const bool both = mods == (Qt::ShiftModifier | Qt::ControlModifier);

    switch (key) {
    case Qt::Key_F1: return command(none ? "$$Version$$" : shift ? "$$ComSettings$$" : ctrl ? "PRNTTRC" : "");
    case Qt::Key_F2: return command(ctrl ? "PRNTTRCOLD" : "");
    case Qt::Key_F3:
        return ctrl ? of(FunctionKeyAction::TransmitText, "FWRITE=Image1.BMP") : command(shift ? "cheese" : "");
    case Qt::Key_F4: return ctrl ? of(FunctionKeyAction::TransmitText, "BMP=Image1.BMP") : FunctionKeyAction{};
    case Qt::Key_F5: return command(none ? "g" : shift ? "nocam" : "");
    case Qt::Key_F8: return command(none ? "$$ExecMacro$$" : shift ? "$$Send File$$" : ctrl ? "EXIT" : "");
    // Plain and Shift F9 both cancel, Ctrl gives UPDATE, and Shift+Ctrl gives None.
    case Qt::Key_F9: return none || shift ? of(FunctionKeyAction::CancelSend) : command(ctrl ? "UPDATE" : "");
    case Qt::Key_F11:
        if (none || shift) {
            FunctionKeyAction a = of(FunctionKeyAction::SaveImage);
            // Plain F11 saves viewer 0 and Shift+F11 saves viewer 1.
            a.viewer = shift ? 1 : 0;
            return a;
        }
        return command(ctrl ? "SUMCHK=FF,FF,FF,FF" : "");
    case Qt::Key_F12: return command(none ? "$$LogSave$$" : shift ? "$$LogClear$$" : ctrl ? "FWRITE=decApp2" : "");
    default: break;
    }
    // Every listed F key has already returned, so only other keys get here.
    if (both) {
        // With Shift held the platform reports the shifted character of the key; both count.
        if (const int digit = SpeedDigitKey(key); digit >= 0) {
            FunctionKeyAction a = of(FunctionKeyAction::Command);
            // Example: Shift+Ctrl+2, or '@' as reported with Shift, gives digit 2, which is
            // kSpeeds[2] = 38400, so the command text is "38400bps".
            a.text = QString::number(kSpeeds[static_cast<size_t>(digit)]) + QStringLiteral("bps");
            return a;
        }
        if (const int step = SpeedStepKey(key); step != 0) {
            FunctionKeyAction a = of(FunctionKeyAction::SpeedStep);
            a.step = step;
            return a;
        }
    }
    return {};
}

int NextSerialSpeed(int current, int direction)
{
    // Going up, next starts at the first entry, so an unknown speed gives 9600. The loop stops
    // short of the last entry to find a successor: 19200 gives 38400, and 115200 stays 115200.
    if (direction > 0) {
        int next = kSpeeds.front();
        for (size_t i = 0; i + 1 < kSpeeds.size(); ++i)
            if (current == kSpeeds[i])
                next = kSpeeds[i + 1];
        return current == kSpeeds.back() ? kSpeeds.back() : next;
    }
    // Going down, the search starts at index 1, so 9600 and any unknown speed are returned
    // unchanged; 38400 gives 19200.
    for (size_t i = 1; i < kSpeeds.size(); ++i)
        if (current == kSpeeds[i])
            return kSpeeds[i - 1];
    return current;
}
