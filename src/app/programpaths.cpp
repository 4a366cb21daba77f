/*
 * Resolves files beside the running executable. With no QCoreApplication yet, the current folder
 * and the base name "Veltrim" stand in.
 */
#include "app/programpaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace ProgramPaths {

QString programFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

QString defaultSettingsFile()
{
    QString base = QStringLiteral("Veltrim");
    if (QCoreApplication::instance())
        base = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return inProgramFolder(base + QStringLiteral(".ini"));
}

QString inProgramFolder(const QString& name) { return QDir(programFolder()).filePath(name); }

} // namespace ProgramPaths
