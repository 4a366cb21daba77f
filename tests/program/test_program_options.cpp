/*
 * Starts each built program with a help or version option in an environment with no display,
 * expecting it to finish with status 0 and to print a marker on stdout. A second test expects
 * Veltrim's --macro with no file to end with status 2 and a message on stderr.
 */
#include "programrun.h"

#include <gtest/gtest.h>

namespace {

// One row: which program to run, the single option given to it, and a piece of text its stdout
// must contain.
struct Asked {
    const char* program;
    const char* option;
    const char* expected; // in what it prints
};

} // namespace

TEST(ProgramOptions, HelpAndVersionAnswerWithoutADisplayAndExitZero)
{
    const QString version = QStringLiteral(VELTRIM_VERSION);
    const Asked cases[] = {
        {"Veltrim", "--help", "--macro FILE"},      {"Veltrim", "-h", "SETTINGS-FILE"},
        {"Veltrim", "--version", "Veltrim "},       {"Statwright", "--help", "STATUS-DUMP-FILE"},
        {"Statwright", "--version", "Statwright "}, {"readersim", "--help", "--pty-link"},
        {"readersim", "--version", "readersim "},
    };
    for (const Asked& c : cases) {
        const ProgramRun r =
            RunProgram(BuiltProgram(QString::fromLatin1(c.program)), {QString::fromLatin1(c.option)}, WithoutDisplay());
        const std::string what = std::string(c.program) + " " + c.option;
        ASSERT_TRUE(r.finished) << what;
        EXPECT_EQ(r.exitCode, 0) << what << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QString::fromLatin1(c.expected))) << what << "\n" << r.out.toStdString();
        // Only the version rows are also checked for VELTRIM_VERSION, so all three programs must
        // report the same build version.
        if (QByteArray(c.option) == "--version") {
            EXPECT_TRUE(r.out.contains(version)) << what << "\n" << r.out.toStdString();
        }
    }
}

TEST(ProgramOptions, AMacroOptionWithoutAFileIsAUsageError)
{
    const ProgramRun r =
        RunProgram(BuiltProgram(QStringLiteral("Veltrim")), {QStringLiteral("--macro")}, WithoutDisplay());
    ASSERT_TRUE(r.finished);
    // Status 2 marks a usage error, apart from the 0 of the help and version runs.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("--macro needs a macro file"))) << r.err.toStdString();
}
