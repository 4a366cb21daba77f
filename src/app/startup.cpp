/*
 * Starts the program by loading the settings and then building the main window over the shared
 * AppState. PrepareSettings must finish before frmTerm is built, because the window is built from
 * the state. The window deletes itself on close, so the returned pointer is valid only until then.
 */
#include "app/startup.h"

#include "app/appstate.h"
#include "app/commandline.h"
#include "app/programpaths.h"
#include "mainwindow/frmterm.h"

namespace Startup {

void PrepareSettings(AppState& state, const QString& rawCommandLine, const QString& defaultSettingsFile)
{
    // Reset to defaults first, so values from an earlier call cannot survive into this load.
    state.settings = ProgramSettings{};
    state.settings.SettingsFilePath = SettingsPathFromCommandLine(rawCommandLine, defaultSettingsFile);
    LoadSettingsFile(state.settings.SettingsFilePath, state.settings);
    // Done after loading, so it applies to the name read from the file.
    state.settings.ConverterName = CutExeSuffix(state.settings.ConverterName);
}

frmTerm* Main(AppState& state, const QString& rawCommandLine)
{
    PrepareSettings(state, rawCommandLine, ProgramPaths::defaultSettingsFile());
    auto* w = new frmTerm(state);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    return w;
}

} // namespace Startup
