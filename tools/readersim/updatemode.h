#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

// The reader's update mode: `UPDATE` enters it, the S-record lines that follow are checked and
// assembled into one image, `SUMCHK=…` is answered with the image's size and byte sum,
// `FWRITE=<target>` stores the image under the target name and `EXIT` leaves. Only S0, S3 and
// S7 records are taken, S3 addresses must run on from 0 without gaps, and every count and
// checksum must hold; a bad record is answered "NG:" with the line number and the reason, and
// spoils the image until the next S0.
class UpdateMode {
public:
    // Images written by FWRITE go into this folder (subfolders of the target are made); with
    // no folder they are only kept in memory.
    void setFolder(const QString& folder) { m_folder = folder; }
    QString folder() const { return m_folder; }

    bool active() const { return m_active; }
    // Takes a command when it belongs to update mode and says what to answer (empty: nothing);
    // no value when the command is not one of update mode's.
    std::optional<QByteArray> handle(const QByteArray& command);

    // What FWRITE stored, by target name, and the last record problem.
    QHash<QString, QByteArray> written() const { return m_written; }
    QByteArray image() const { return m_image; }
    QByteArray headerName() const { return m_name; }
    QString lastError() const { return m_lastError; }
    int recordsTaken() const { return m_records; }

    // Checks one S-record line; on success fills type, address and data.
    static bool parseRecord(const QByteArray& line, char& type, quint32& address, QByteArray& data, QString& why);

private:
    QByteArray record(const QByteArray& line);
    QByteArray writeImage(const QString& target);

    QString m_folder;
    bool m_active = false;
    QByteArray m_image;
    QByteArray m_name;
    bool m_bad = false;
    bool m_ended = false;
    int m_line = 0;
    int m_records = 0;
    QString m_lastError;
    QHash<QString, QByteArray> m_written;
};
