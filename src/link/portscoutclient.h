#pragma once

#include <optional>

#include <QLibrary>
#include <QString>

// Veltrim's binding to the USB port finder, libPortscout.so in the program
// folder. The library is bound by name at the first call; until that
// succeeds every call tries again, so a library put in place later is found.
class PortscoutClient {
public:
    // The program folder is the executable's folder.
    PortscoutClient();
    // For tests and tools that keep the library elsewhere.
    explicit PortscoutClient(const QString& programFolder);

    PortscoutClient(const PortscoutClient&) = delete;
    PortscoutClient& operator=(const PortscoutClient&) = delete;

    // The smallest reader COM port above `after`, 0 when there is none.
    // nullopt when the library or its function cannot be bound; errorString()
    // then holds the system's description for the USB open's message box.
    // The caller's events run during the call.
    std::optional<int> Portscout(int after);

    bool isBound() const { return m_fn != nullptr; }
    QString errorString() const { return m_error; }
    // What is handed to the loader: "<program folder>/Portscout".
    QString libraryName() const;

private:
    using Function = qint32 (*)(qint32);

    bool bind();

    QString m_programFolder;
    QLibrary m_library;
    Function m_fn = nullptr;
    QString m_error;
};
