#pragma once

#include <QString>

struct AppState;
class frmTerm;

namespace Startup {

// Steps before the main window: defaults, settings file choice from the raw command line,
// the settings file itself and the converter name cut. `defaultSettingsFile` is normally
// <program folder>/<executable base name>.ini.
void PrepareSettings(AppState& state, const QString& rawCommandLine, const QString& defaultSettingsFile);

// The whole start-up: prepares the settings, then loads and shows the main window, which
// lives until the user closes it.
frmTerm* Main(AppState& state, const QString& rawCommandLine);

} // namespace Startup
