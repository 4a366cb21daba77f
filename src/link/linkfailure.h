#pragma once

#include <QString>

// Why a link did not open, or why it went down by itself, in words a technician can act on.
// The link control fills one in where the system tells it; the port panel and the link icon's
// tool tip show its text while the link is down.
struct LinkFailure {
    enum class Cause {
        None,
        NoDevice,     // the COM number maps to no device path
        OpenRefused,  // the device did not open: missing, busy, no permission ... (system)
        BadSettings,  // the line settings text cannot be applied (system: the text)
        NoReaderPort, // automatic USB: no reader port answered
        PortFinder,   // automatic USB: the port finder could not run (system)
        NoDsr,        // the port opened, the reader never raised DSR
        DeviceLost,   // an open port's device went away
        Refused,      // TCP: nobody listens at the address
        TimedOut,     // TCP: no answer within the connect time
        HostNotFound, // TCP: the name does not resolve
        NetworkError, // any other socket error (system)
        BadPort,      // a port number outside 0-65535
        SamePorts,    // both servers on one port
        ListenFailed, // a server could not listen (system)
        BadAddress,   // the servers' listen address is no IP address
        PeerClosed,   // the reader closed the connection
    };
    Cause cause = Cause::None;
    QString where;  // "COM5", "127.0.0.1:9004", "port 27120"
    QString device; // serial kinds: the device path behind the COM number
    QString system; // the system's own words, when it gave any

    bool isNone() const { return cause == Cause::None; }
};

// One line for the port panel and the tool tip; empty for Cause::None.
QString LinkFailureText(const LinkFailure& failure);
