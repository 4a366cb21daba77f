#include "link/portscoutclient.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

PortscoutClient::PortscoutClient() : PortscoutClient(QCoreApplication::applicationDirPath()) {}

PortscoutClient::PortscoutClient(const QString& programFolder) : m_programFolder(programFolder) {}

QString PortscoutClient::libraryName() const
{
    // An absolute name: the library beside the program is found whatever the
    // current folder, and a stray libPortscout.so on the search path is not.
    const QDir program(m_programFolder);
#ifdef VELTRIM_LIB_FROM_BIN
    // Installed, the programs are in <prefix>/bin and the library in <prefix>/lib.
    const QString installed = QDir::cleanPath(program.absoluteFilePath(QStringLiteral(VELTRIM_LIB_FROM_BIN)));
    if (!QFileInfo::exists(program.absoluteFilePath(QStringLiteral("libPortscout.so"))) &&
        QFileInfo::exists(QDir(installed).absoluteFilePath(QStringLiteral("libPortscout.so"))))
        return QDir(installed).absoluteFilePath(QStringLiteral("Portscout"));
#endif
    return program.absoluteFilePath(QStringLiteral("Portscout"));
}

bool PortscoutClient::bind()
{
    if (m_fn)
        return true;
    m_library.setFileName(libraryName());
    if (!m_library.load()) {
        m_error = m_library.errorString();
        return false;
    }
    m_fn = reinterpret_cast<Function>(m_library.resolve("Portscout"));
    if (!m_fn) {
        m_error = m_library.errorString();
        m_library.unload();
        return false;
    }
    m_error.clear();
    return true;
}

std::optional<int> PortscoutClient::Portscout(int after)
{
    if (!bind())
        return std::nullopt;
    return m_fn(after);
}
