#include "app/commandline.h"

#include <gtest/gtest.h>

TEST(CommandLine, SplitsLikeTheRawLineRules)
{
    struct Case {
        QString raw;
        QStringList args;
    };
    const Case cases[] = {
        {"", {""}},
        {"   ", {""}},
        {"a.ini", {"a.ini"}},
        {"a.ini b.ini", {"a.ini", "b.ini"}},
        {"a.ini  b.ini", {"a.ini", "", "b.ini"}}, // a run of spaces gives an empty argument
        {"plain.ini \"/tmp/my dir/x.ini\"", {"plain.ini", "/tmp/my dir/x.ini"}},
        {"\"/a b/c.ini\" next", {"/a b/c.ini", "next"}},
        {"\"q.ini\"", {"q.ini"}}, // no space: continues two past the quote
        {"\"q.ini\"x", {"q.ini"}},
        {"\"open ended", {"open ended"}}, // unclosed quote takes the rest
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseCommandLine(c.raw), c.args) << c.raw.toStdString();
}

TEST(CommandLine, LastNonEmptyArgumentNamesTheSettingsFile)
{
    EXPECT_EQ(SettingsPathFromCommandLine("", "/prog/Veltrim.ini"), "/prog/Veltrim.ini");
    EXPECT_EQ(SettingsPathFromCommandLine("plain.ini \"/tmp/with space/v.ini\"", "/d"), "/tmp/with space/v.ini");
    EXPECT_EQ(SettingsPathFromCommandLine("a.ini   ", "/d"), "a.ini");
}

TEST(CommandLine, ArgumentsFromTheShellAreTakenAsTheyAre)
{
    struct Case {
        QStringList args;
        QString path;
    };
    const Case cases[] = {
        {{}, "/d"},
        {{""}, "/d"},
        {{"one", "/x y/z.ini"}, "/x y/z.ini"},
        {{"a.ini", ""}, "a.ini"},       // empty arguments are passed over
        {{"trail.ini "}, "trail.ini "}, // the trailing space is part of the name
        {{" lead.ini"}, " lead.ini"},
        {{"sp \"q\".ini"}, "sp \"q\".ini"}, // quotes inside a name are not grouping
        {{"\"quoted.ini\""}, "\"quoted.ini\""},
        {{"\"open ended"}, "\"open ended"},
        {{"a  b.ini"}, "a  b.ini"}, // a run of spaces splits nothing
    };
    for (const auto& c : cases)
        EXPECT_EQ(SettingsPathFromArguments(c.args, "/d"), c.path) << c.args.join(u'|').toStdString();
}
