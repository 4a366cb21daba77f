#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>

// The transmit side's small rules, free of widgets.
namespace Framing {

// A hex box after it loses the focus: padded to two digits, "00" meaning empty.
QString NormaliseBox(const QString& text);

// Header and terminator from the four boxes. `editedHeader` tells which group was edited last;
// an empty result is replaced by CR as the window always has.
void Recompute(const std::array<QString, 2>& head, const std::array<QString, 2>& term, bool editedHeader,
               bool rxErrStop, QByteArray& header, QByteArray& terminator);

struct Preset {
    const char* caption;
    const char* first;
    const char* second;
};
extern const std::array<Preset, 3> kHeaderPresets;
extern const std::array<Preset, 7> kTerminatorPresets;

// Hex-mode transmit line → bytes. Odd length: nothing; an unreadable pair ends the bytes.
QByteArray BytesFromHexLine(const QString& line);

// Control-character names, index = code.
extern const std::array<const char*, 32> kControlNames;

} // namespace Framing

// Command history: most recent first, at most 8 entries, no duplicates.
class CommandHistory {
public:
    void add(const QString& text);
    const QStringList& entries() const { return m_entries; }

private:
    QStringList m_entries;
};

// Key filters of the hex and decimal input boxes: the key code to use, 0 for "no key".
int FilterHexKey(int key);
int FilterDecimalKey(int key);
