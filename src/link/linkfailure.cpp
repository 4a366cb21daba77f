/*
 * Turns a LinkFailure into one line of text. A switch on its cause picks the wording, and two
 * helpers add the device path behind a port name and the system's own words when those fields are
 * filled. Empty fields make the line shorter; they never leave empty brackets or a dangling colon.
 */
#include "link/linkfailure.h"

namespace {
// "COM5 (/dev/ttyS4)": the number the settings know and the device Linux opens.
QString Port(const LinkFailure& f)
{
    // where "COM5" with device "/dev/ttyS4" gives "COM5 (/dev/ttyS4)"; with an empty device it
    // gives just "COM5".
    return f.device.isEmpty() ? f.where : f.where + QStringLiteral(" (") + f.device + u')';
}

QString WithSystem(const QString& text, const QString& system)
{
    // Empty system text leaves the sentence as it is, so no trailing ": " appears.
    return system.isEmpty() ? text : text + QStringLiteral(": ") + system;
}
} // namespace

QString LinkFailureText(const LinkFailure& f)
{
    using C = LinkFailure::Cause;
    switch (f.cause) {
    case C::None: return {};
    case C::NoDevice: return f.where + QStringLiteral(" names no device");
    case C::OpenRefused: return WithSystem(Port(f) + QStringLiteral(" did not open"), f.system);
    case C::BadSettings: return Port(f) + QStringLiteral(": invalid line settings \"") + f.system + u'"';
    case C::NoReaderPort: return QStringLiteral("No reader port found");
    case C::PortFinder: return WithSystem(QStringLiteral("The port finder did not run"), f.system);
    case C::NoDsr: return Port(f) + QStringLiteral(": the reader did not raise DSR within 1.5 s");
    case C::DeviceLost: return Port(f) + QStringLiteral(" went away");
    case C::Refused: return f.where + QStringLiteral(" refused the connection");
    case C::TimedOut: return QStringLiteral("No answer from ") + f.where + QStringLiteral(" within 1.5 s");
    case C::HostNotFound: return f.where + QStringLiteral(": host not found");
    case C::NetworkError: return WithSystem(f.where, f.system.isEmpty() ? QStringLiteral("network error") : f.system);
    case C::BadPort: return QStringLiteral("Port ") + f.where + QStringLiteral(" is outside 0-65535");
    case C::SamePorts: return QStringLiteral("The barcode and image servers cannot both listen on port ") + f.where;
    case C::ListenFailed: return WithSystem(QStringLiteral("Cannot listen on ") + f.where, f.system);
    case C::BadAddress: return u'"' + f.where + QStringLiteral("\" is no IP address to listen on");
    case C::PeerClosed: return f.where + QStringLiteral(" closed the connection");
    }
    // Reached only for a cause value outside the enumerators, since every case above returns.
    return {};
}
