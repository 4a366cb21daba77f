#pragma once

#include <QString>
#include <QStringList>
#include <array>

// Tab "&Image": the image filter steps of slot 0 (single capture) and rows 1..8 (SWING).
namespace ImageCommands {

inline constexpr int kSteps = 5;
inline constexpr int kSlots = 9;
using Slot = std::array<QString, kSteps>; // selected entry of step lists 1..5

// The 25 filter steps in list order, English or Japanese.
QStringList FilterSteps(bool japanese);

// "IPFUNC" slot "=" s1 "," ... "," s5, each the code before the colon of its entry.
QString IpFunc(int slot, const Slot& steps);
// "Txd" of "Image Processing (Single)": slot 0 only.
QStringList SingleTxd(const Slot& slot0);
// "Txd" of "Image Processing (SWING)": rows 1..8 in order.
QStringList SwingTxd(const std::array<Slot, 8>& rows);

} // namespace ImageCommands
