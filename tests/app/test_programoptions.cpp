/*
 * Tests how ParseProgramOptions splits program arguments into an action, a macro file and settings
 * names, how MacroExit turns a macro's result into an exit status, and how ApplySettingsLine reads
 * the time-stamp and USB reconnect keys.
 */
#include "app/programoptions.h"
#include "app/programsettings.h"

#include <gtest/gtest.h>

TEST(ProgramOptions, OnlyOurOwnWordsAreOptionsTheRestNamesTheSettingsFile)
{
    using A = ProgramOptions::Action;
    struct Case {
        QStringList args;
        A action;
        QString macro;
        QStringList settings;
    };
    // Help and version win over every other word, version even when help follows it; "--" ends
    // option parsing so later words are settings names; "--macro" with no value or an empty one is
    // a usage error.
    const Case cases[] = {
        {{}, A::Run, {}, {}},
        {{"a.ini"}, A::Run, {}, {"a.ini"}},
        {{"trail.ini ", "", "sp \"q\".ini"}, A::Run, {}, {"trail.ini ", "", "sp \"q\".ini"}},
        {{"-x.ini", "--other"}, A::Run, {}, {"-x.ini", "--other"}}, // unknown words stay names
        {{"--macro", "m.prm", "x.ini"}, A::Run, "m.prm", {"x.ini"}},
        {{"x.ini", "--macro=/t/m b.prm"}, A::Run, "/t/m b.prm", {"x.ini"}},
        {{"--help"}, A::Help, {}, {}},
        {{"x.ini", "-h"}, A::Help, {}, {}},
        {{"x.ini", "--version", "--help"}, A::Version, {}, {}},
        {{"--", "--help", "--macro"}, A::Run, {}, {"--help", "--macro"}},
        {{"--macro"}, A::UsageError, {}, {}},
        {{"--macro", ""}, A::UsageError, {}, {}},
        {{"--macro="}, A::UsageError, {}, {}},
    };
    for (const Case& c : cases) {
        const ProgramOptions o = ParseProgramOptions(c.args);
        const std::string what = c.args.join(u'|').toStdString();
        EXPECT_EQ(o.action, c.action) << what;
        // For actions other than Run only the action is compared; the other fields go unchecked.
        if (c.action != A::Run)
            continue;
        EXPECT_EQ(o.runMacro, !c.macro.isEmpty()) << what;
        EXPECT_EQ(o.macroFile, c.macro) << what;
        EXPECT_EQ(o.settingsArguments, c.settings) << what;
    }
}

TEST(ProgramOptions, MacroResultsBecomeExitStatusesBelowTheReservedOnes)
{
    // Negative results give 0 and anything above 125 is capped at 125, keeping below the reserved
    // statuses.
    const std::pair<int, int> cases[] = {{0, 0}, {3, 3}, {-1, 0}, {125, 125}, {126, 125}, {100000, 125}};
    for (auto [result, status] : cases)
        EXPECT_EQ(MacroExit::FromResult(result), status) << result;
}

TEST(ProgramOptions, TimeStampsAndUsbReconnectComeFromTheSettingsFile)
{
    struct Case {
        QByteArray line;
        bool stamps;
        bool reconnect;
    };
    const Case cases[] = {
        {"", false, true}, // the defaults
        {"TimeStamps=1", true, true},
        {"TimeStamps=0", false, true},
        {"TimeStamps=yes", false, true}, // not a number: the default stays
        {"timestamps=1", false, true},   // keys are exact
        {"USBReconnect=0", false, false},
        {"USBReconnect=2 ; on", false, true},
    };
    for (const Case& c : cases) {
        ProgramSettings s;
        s.JapaneseSystem = 0;
        // An empty line stands for no setting at all, leaving the defaults: time stamps off,
        // reconnect on.
        if (!c.line.isEmpty())
            ApplySettingsLine(c.line, s);
        EXPECT_EQ(s.TimeStamps, c.stamps) << c.line.constData();
        EXPECT_EQ(s.UsbReconnect, c.reconnect) << c.line.constData();
    }
}
