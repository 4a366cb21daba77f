// The settings file and the command line: both are text a user (or whatever wrote the file)
// chose. The input is read as the settings file from disk and as a raw command line.

#include "app/commandline.h"
#include "app/programsettings.h"
#include "fuzzinput.h"

#include <QDir>
#include <QFile>
#include <unistd.h>

namespace {

QString SettingsFile()
{
    static const QString path =
        QDir::tempPath() + QStringLiteral("/veltrim-fuzz-settings-%1.ini").arg(qint64(::getpid()));
    return path;
}

void CheckSettings(const ProgramSettings& s)
{
    FUZZ_CHECK(s.JapaneseSystem >= -1 && s.JapaneseSystem <= 1, "Japanese is -1, 0 or 1");
    FUZZ_CHECK(s.InterfaceKind >= 0 && s.InterfaceKind <= 5 && s.InterfaceKind != 2, "a known interface");
    FUZZ_CHECK(s.FlowControl >= 0 && s.FlowControl <= 3, "a known flow control");
    FUZZ_CHECK(s.ImageBlockSize == 128 || s.ImageBlockSize == 1280, "one of the two block sizes");
    FUZZ_CHECK(s.ModelFamily >= 0 && s.ModelFamily <= 4, "a known model family");
    FUZZ_CHECK(s.ComPortNumber >= 0 && s.TcpRemotePort >= 0 && s.BarcodeServerPort >= 0 && s.ImageServerPort >= 0,
               "numbers are never negative");
    FUZZ_CHECK(s.SaveConfigOnConnect >= 0 && s.DevelopMode >= 0 && s.QuoddlexMode >= 0 && s.FenwrightMode >= 0,
               "flags are never negative");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    // The file as the program reads it at start-up, for either code page.
    {
        QFile f(SettingsFile());
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            f.write(bytes);
            f.close();
        }
        for (int japanese : {0, 1}) {
            ProgramSettings s;
            s.JapaneseSystem = japanese;
            LoadSettingsFile(SettingsFile(), s);
            CheckSettings(s);
        }
        QFile::remove(SettingsFile());
    }

    // One line on its own, and its value as a whole number.
    {
        ProgramSettings s;
        ApplySettingsLine(bytes, s);
        CheckSettings(s);
        int32_t n = 0;
        SettingsWholeNumber(QString::fromLatin1(bytes), n);
    }

    // The command line: the last non-empty argument chooses the settings file.
    const QString raw = QString::fromUtf8(bytes);
    const QStringList args = ParseCommandLine(raw);
    FUZZ_CHECK(!args.isEmpty(), "element 0 always exists");
    FUZZ_CHECK(args.size() <= raw.size() + 1, "no more arguments than characters");
    for (const QString& a : args)
        FUZZ_CHECK(a.size() <= raw.size(), "an argument is part of the line");
    const QString fallback = QStringLiteral("fallback.ini");
    const QString chosen = SettingsPathFromCommandLine(raw, fallback);
    FUZZ_CHECK(chosen == fallback || args.contains(chosen), "the chosen file is one of the arguments");
    FUZZ_CHECK(SettingsPathFromArguments(args, fallback) == chosen, "both ways choose the same file");
    const QStringList split = QString::fromLatin1(bytes).split(QChar(0));
    const QString fromArgs = SettingsPathFromArguments(split, fallback);
    FUZZ_CHECK(fromArgs == fallback || split.contains(fromArgs), "an argument is taken as given");
    return 0;
}
