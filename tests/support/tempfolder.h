/*
 * Gives a test a fresh temporary folder, published through one environment variable for the test's
 * life, with helpers that place files and symlinks in it. The destructor restores the old value,
 * or unsets the variable if it was not set before.
 */
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

// Points one environment variable at a fresh folder for the life of a test and puts the old
// value back afterwards.
class ScopedEnvFolder {
public:
    explicit ScopedEnvFolder(const char* variable)
        : m_variable(variable), m_hadOld(qEnvironmentVariableIsSet(variable)), m_old(qgetenv(variable))
    {
        EXPECT_TRUE(m_dir.isValid());
        qputenv(m_variable, QFile::encodeName(m_dir.path()));
    }
    ~ScopedEnvFolder()
    {
        if (m_hadOld)
            qputenv(m_variable, m_old);
        else
            qunsetenv(m_variable);
    }
    ScopedEnvFolder(const ScopedEnvFolder&) = delete;
    ScopedEnvFolder& operator=(const ScopedEnvFolder&) = delete;

    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

    void addSymlink(const QString& name, const QString& target) const
    {
        // An ASSERT here returns only from this void helper. A failure marks the test failed, but
        // the caller goes on running.
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(filePath(name)).constData()), 0);
    }
    void addFile(const QString& name, const QByteArray& text) const
    {
        // Missing parent folders are created first, so a name such as "sub/file.txt" works.
        QDir().mkpath(QFileInfo(filePath(name)).path());
        QFile file(filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

private:
    QTemporaryDir m_dir;
    const char* m_variable;
    bool m_hadOld;
    QByteArray m_old;
};
