/*
 * Loads the settings file named on the command line into AppState, then creates and shows the main
 * window. The two preparation entry points differ only in how the settings file path is found.
 */
#include "program/startup.h"

#include "app/appstate.h"
#include "app/commandline.h"
#include "app/programpaths.h"
#include "mainwindow/frmterm.h"

namespace Startup {

namespace {

void LoadFrom(AppState& state, const QString& settingsFile)
{
    // Resetting to defaults first means no value from an earlier load survives when the file lacks
    // a key.
    state.settings = ProgramSettings{};
    state.settings.SettingsFilePath = settingsFile;
    LoadSettingsFile(state.settings.SettingsFilePath, state.settings);
    state.settings.ConverterName = CutExeSuffix(state.settings.ConverterName);
}

} // namespace

void PrepareSettings(AppState& state, const QString& rawCommandLine, const QString& defaultSettingsFile)
{
    LoadFrom(state, SettingsPathFromCommandLine(rawCommandLine, defaultSettingsFile));
}

void PrepareSettingsFromArguments(AppState& state, const QStringList& arguments, const QString& defaultSettingsFile)
{
    LoadFrom(state, SettingsPathFromArguments(arguments, defaultSettingsFile));
}

frmTerm* Main(AppState& state, const QStringList& arguments)
{
    PrepareSettingsFromArguments(state, arguments, ProgramPaths::defaultSettingsFile());
    auto* w = new frmTerm(state);
    // The window is deleted when the user closes it, so a caller holding the returned pointer
    // needs a guard such as QPointer.
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    return w;
}

} // namespace Startup
