#pragma once

#include <QString>
#include <QStringList>
#include <array>

// Tab "&Option", frame "Sort (output order)": the output order and the four label rules.
namespace OptionCommands {

struct Label {
    QString digits = QStringLiteral("0");
    QString code1 = QStringLiteral("3F");
    QString code2 = QStringLiteral("3F");
    QString symbology = QStringLiteral("?:any symbol"); // selected list entry
};

struct Sort {
    int order = 0; // 0 "Read oder", 1 "by digit", 2 "char. order", 3 "by symbol"
    std::array<Label, 4> labels{};
};

QStringList SymbologyEntries();
QStringList OrderCaptions();

// "OUTFORM=" k, then per label "SET=$N" j "-" digits, "SET=$C" j "-" codes, "SET=$S" j "-" letter.
QStringList Txd(const Sort& s);

} // namespace OptionCommands
