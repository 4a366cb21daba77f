#pragma once

#include "app/programsettings.h"

#include <cstdint>

// The link kinds of `InterfaceKind`, under the numbers the settings file stores.
enum class LinkKind : int32_t {
    RS232C = 0,
    USB = 1,
    MultiTerminal = 2,
    TcpClient = 3,
    Udp = 4,
    TcpServer = 5,
};

inline LinkKind KindOf(const ProgramSettings& s) { return static_cast<LinkKind>(s.InterfaceKind); }
inline bool IsSerialKind(const ProgramSettings& s)
{
    return KindOf(s) == LinkKind::RS232C || KindOf(s) == LinkKind::USB;
}
// The TCP servers only receive: no reader command has anywhere to go.
inline bool IsServerKind(const ProgramSettings& s) { return KindOf(s) == LinkKind::TcpServer; }
// The kinds that reach readers over the network (the servers included).
inline bool IsNetworkKind(LinkKind k)
{
    return k == LinkKind::TcpClient || k == LinkKind::Udp || k == LinkKind::TcpServer;
}

// What the link icon (and the window's icon and colours) show of the main link.
enum class LinkPicture { Down, Up, Opening, CtsLow };
