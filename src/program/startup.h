#pragma once

#include <QString>
#include <QStringList>

struct AppState;
class frmTerm;

namespace Startup {

// Steps before the main window: defaults, settings file choice from the raw command line,
// the settings file itself and the converter name cut. `defaultSettingsFile` is normally
// <program folder>/<executable base name>.ini.
void PrepareSettings(AppState& state, const QString& rawCommandLine, const QString& defaultSettingsFile);

// The same steps with the settings file chosen from arguments already split by the shell
// (argv without the program name), each taken as it is.
void PrepareSettingsFromArguments(AppState& state, const QStringList& arguments, const QString& defaultSettingsFile);

// The whole start-up from the program's arguments: prepares the settings, then loads and
// shows the main window, which lives until the user closes it.
frmTerm* Main(AppState& state, const QStringList& arguments);

} // namespace Startup
