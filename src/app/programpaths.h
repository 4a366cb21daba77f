#pragma once

#include <QString>

namespace ProgramPaths {

// The folder of the running executable; Veltrim's companions (Statwright, libPortscout.so,
// Veltrim.BCC) live there.
QString programFolder();

// <program folder>/<executable base name>.ini
QString defaultSettingsFile();

// <program folder>/<name>
QString inProgramFolder(const QString& name);

} // namespace ProgramPaths
