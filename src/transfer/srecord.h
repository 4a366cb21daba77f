#pragma once

#include <QByteArray>
#include <QString>

class CodePage;

// Motorola S-records as the reader's update mode takes them, and the names and the macro block
// that load one file into the reader's flash. Pure functions and one passive converter: no
// widgets, no files, no waits.
namespace srecord {

// Data bytes per S3 record (a full record has the count 0x21).
constexpr int kRecordBytes = 28;
// Source bytes converted per slice of a sliced conversion.
constexpr qsizetype kSliceBytes = 28000;

// "S0", count, address 0000, the name's bytes, checksum. No line end.
QByteArray HeaderRecord(const QByteArray& name);
// The S3 records of `data[from, to)` at addresses from `from` on, each followed by CR LF.
void AppendDataRecords(QByteArray& out, const char* data, qsizetype from, qsizetype to);
// Always "S705800000007A": start address 80000000, no data.
QByteArray EndRecord();
// The whole file: S0, the S3 records, S7, every record followed by CR LF.
QByteArray Convert(const QByteArray& data, const QByteArray& name);

// A conversion done in slices, so a large file leaves the window its turn between them.
class Converter {
public:
    Converter(QByteArray data, const QByteArray& name);
    // Converts up to `bytes` more source bytes (whole records); true once the text is complete.
    bool convertSlice(qsizetype bytes = kSliceBytes);
    bool finished() const { return m_finished; }
    qsizetype converted() const { return m_position; }
    qsizetype total() const { return m_data.size(); }
    const QByteArray& text() const { return m_text; }

private:
    QByteArray m_data;
    QByteArray m_text;
    qsizetype m_position = 0;
    bool m_finished = false;
};

// The name part of a path (after the last '/' or '\').
QString FileNameOf(const QString& path);
// The name the reader stores the file under: with two or more dots the last extension goes;
// a name longer than 13 bytes in the code page becomes "sample.bmp" (a bitmap) or "sample".
QString ReaderSideName(const QString& sourcePath, const CodePage& codePage);
// Whether a name ends in ".bmp", in any case.
bool IsBitmapName(const QString& name);
// The flash name of FWRITE for a reader-side name.
QString FlashTarget(const QString& readerSideName);
// Where the S-records of `sourcePath` go: beside it, with ".hex" appended; a source that
// already ends in ".hex" gets ".hex.s" instead, so it is never written over.
QString OutputPath(const QString& sourcePath);
// Why a path cannot go into the script (a quote, CR or LF would end the quoted name and start
// lines of their own), or empty when it can.
QString ScriptUnsafeReason(const QString& path);
// The macro lines that load one S-record file, each ended by CR LF: nine lines, fifteen when
// the source is a bitmap.
QString ScriptBlock(const QString& recordPath, const QString& flashTarget, bool bitmap);

} // namespace srecord
