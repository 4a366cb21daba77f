#include "app/commandline.h"

#include <gtest/gtest.h>

TEST(CommandLine, SplitsLikeTheRawLineRules)
{
    struct Case { QString raw; QStringList args; };
    const Case cases[] = {
        {"", {""}},
        {"   ", {""}},
        {"a.ini", {"a.ini"}},
        {"a.ini b.ini", {"a.ini", "b.ini"}},
        {"a.ini  b.ini", {"a.ini", "", "b.ini"}},            // a run of spaces gives an empty argument
        {"plain.ini \"/tmp/my dir/x.ini\"", {"plain.ini", "/tmp/my dir/x.ini"}},
        {"\"/a b/c.ini\" next", {"/a b/c.ini", "next"}},
        {"\"q.ini\"", {"q.ini"}},                            // no space: continues two past the quote
        {"\"q.ini\"x", {"q.ini"}},
        {"\"open ended", {"open ended"}},                     // unclosed quote takes the rest
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseCommandLine(c.raw), c.args) << c.raw.toStdString();
}

TEST(CommandLine, LastNonEmptyArgumentNamesTheSettingsFile)
{
    EXPECT_EQ(SettingsPathFromCommandLine("", "/prog/Veltrim.ini"), "/prog/Veltrim.ini");
    EXPECT_EQ(SettingsPathFromCommandLine("plain.ini \"/tmp/with space/v.ini\"", "/d"), "/tmp/with space/v.ini");
    EXPECT_EQ(SettingsPathFromCommandLine("a.ini   ", "/d"), "a.ini");
    // argv from the shell is rejoined so quoted paths survive the same rules
    EXPECT_EQ(SettingsPathFromCommandLine(JoinArguments({"one", "/x y/z.ini"}), "/d"), "/x y/z.ini");
}
