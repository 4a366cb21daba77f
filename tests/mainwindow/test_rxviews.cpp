#include "mainwindow/rxviews.h"

#include "link/rxtext.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// A host window with the two views on it, shown as in the main window.
struct Host {
    QWidget widget;
    RxViews views{&widget};
    Host()
    {
        widget.resize(640, 400);
        views.txtRxData->setGeometry(0, 0, 640, 400);
        views.rtfRxData->setGeometry(0, 0, 640, 400);
        widget.show();
    }
};

// The document's text with every red stretch in braces, so colours are compared along with
// the characters.
QString Marked(const QTextDocument* doc)
{
    QString out;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        if (b != doc->begin())
            out += u'\n';
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const bool red = f.charFormat().foreground().color() == QColor(255, 0, 0);
            out += red ? u'{' + f.text() + u'}' : f.text();
        }
    }
    return out;
}

// The views as they stand when every chunk is drawn the moment it arrives.
struct Eager {
    Host host;
    void feed(const QStringList& chunks)
    {
        for (const QString& c : chunks) {
            host.views.showBoth(c);
            host.views.flush();
        }
    }
};

QString Repeat(const QString& unit, int times)
{
    QString s;
    for (int i = 0; i < times; ++i)
        s += unit;
    return s;
}

QStringList Chunks(const QString& unit, int unitsPerChunk, int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << Repeat(unit, unitsPerChunk) + QString::number(i) + u'\r';
    return out;
}

// Keeps chunks coming every few milliseconds, the way a serial line delivers them; returns
// the longest pause seen between two chunks.
qint64 Stream(RxViews& views, const QStringList& chunks)
{
    QElapsedTimer sinceLast;
    qint64 longest = 0;
    for (const QString& c : chunks) {
        if (sinceLast.isValid())
            longest = std::max(longest, sinceLast.elapsed());
        views.showBoth(c);
        sinceLast.start();
        QTest::qWait(5);
    }
    return longest;
}

struct LateCase {
    const char* name;
    QStringList chunks;
    int flushAfter; // also draw after this many chunks (-1: only at the end)
};

} // namespace

// Chunks gathered and drawn together leave each view exactly as drawing them one by one
// would, cuts included: the cut is decided per chunk even when the chunk is drawn later.
TEST(RxViews, TextDrawnLateMatchesTextDrawnChunkByChunk)
{
    const QString ctl = QString::fromLatin1("\x02"
                                            "AB"
                                            "\x1d"
                                            "12\x03\n\x7f");
    const std::vector<LateCase> cases = {
        {"small lines past two cuts", Chunks(QStringLiteral("0123456789"), 50, 300), -1},
        {"view nearly full, then chunks that cross the limit", Chunks(QStringLiteral("abcdefgh"), 600, 30), 8},
        {"one chunk far over the limit",
         QStringList{Repeat(QStringLiteral("z"), 150000) + u'\r', QStringLiteral("tail\r")}, -1},
        {"drawn view cut while later text waits",
         QStringList{Repeat(QStringLiteral("q"), 49000), Repeat(QStringLiteral("r"), 500),
                     Repeat(QStringLiteral("s"), 20000), QStringLiteral("t\r")},
         1},
        {"dense control tags cut through", Chunks(ctl, 700, 40), 5},
        {"CR LF and NUL counted as the views count them", Chunks(QString::fromLatin1("x\r\ny\0z\n", 8), 3000, 12), 3},
    };
    for (const LateCase& c : cases) {
        SCOPED_TRACE(c.name);
        Eager eager;
        eager.feed(c.chunks);
        Host late;
        for (int i = 0; i < c.chunks.size(); ++i) {
            late.views.showBoth(c.chunks[i]);
            if (i + 1 == c.flushAfter)
                late.views.flush();
        }
        late.views.flush();
        EXPECT_EQ(late.views.txtRxData->toPlainText(), eager.host.views.txtRxData->toPlainText());
        EXPECT_EQ(Marked(late.views.rtfRxData->document()), Marked(eager.host.views.rtfRxData->document()));
        EXPECT_LE(late.views.txtRxData->document()->characterCount() - 1,
                  RxText::kViewLimit + c.chunks.last().size() + 1);
    }
}

TEST(RxViews, AChunkAfterAQuietSpellShowsInBothViewsAtOnce)
{
    Host h;
    const QString reply = QString::fromLatin1("\x02"
                                              "AB\x03\r");
    h.views.showBoth(reply);
    EXPECT_EQ(
        h.views.txtRxData->toPlainText(),
        RxText::DrawnInPlainView(RxText::ForPlainView(reply)).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    EXPECT_EQ(Marked(h.views.rtfRxData->document()), "{[02]}AB{[03]}\n");

    QTest::qWait(RxViews::kQuietMs + 50);
    h.views.showBoth(QStringLiteral("next\r"));
    EXPECT_TRUE(h.views.txtRxData->toPlainText().endsWith("next\n"));
    EXPECT_TRUE(h.views.rtfRxData->toPlainText().endsWith("next\n"));
}

// A steady stream draws the view on screen only; the hidden one catches up once the line is
// quiet, or at once when it is switched to.
TEST(RxViews, WhileDataStreamsOnlyTheViewOnScreenIsDrawn)
{
    const QStringList chunks = Chunks(QString::fromLatin1("\x02"
                                                          "DATA\x03"),
                                      3, 40);
    Eager eager;
    eager.feed(chunks);

    Host h;
    h.views.showBoth(chunks.first()); // after a quiet spell: both views
    const QString hiddenBefore = h.views.rtfRxData->toPlainText();
    const qint64 longestPause = Stream(h.views, chunks.mid(1));
    if (longestPause < RxViews::kQuietMs) {
        EXPECT_EQ(h.views.rtfRxData->toPlainText(), hiddenBefore);
    }
    // The view on screen keeps up while the stream runs.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return h.views.txtRxData->toPlainText() == eager.host.views.txtRxData->toPlainText(); }, 2000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return Marked(h.views.rtfRxData->document()) == Marked(eager.host.views.rtfRxData->document()); }, 2000));
}

TEST(RxViews, SwitchingViewsBringsTheOtherUpToDateAtOnce)
{
    const QStringList chunks = Chunks(QString::fromLatin1("\x1b"
                                                          "K\x7f"
                                                          "abc"),
                                      200, 30);
    Eager eager;
    eager.feed(chunks);

    Host h;
    Stream(h.views, chunks);
    h.views.SubShowControlCode();
    ASSERT_TRUE(h.views.controlCodeShown());
    EXPECT_EQ(Marked(h.views.rtfRxData->document()), Marked(eager.host.views.rtfRxData->document()));

    // And back: the plain view, gathered meanwhile, is whole too.
    Stream(h.views, chunks);
    eager.feed(chunks);
    h.views.SubShowControlCode();
    ASSERT_FALSE(h.views.controlCodeShown());
    EXPECT_EQ(h.views.txtRxData->toPlainText(), eager.host.views.txtRxData->toPlainText());
}

TEST(RxViews, TheLogGetsEveryChunkAtOnceWhileDrawingIsGathered)
{
    Host h;
    QStringList logged;
    h.views.logWriter = [&](const QString& t) { logged << t; };
    h.views.showBoth(QStringLiteral("one\r"));
    h.views.showBoth(QString::fromLatin1("tw\0o\n\r", 6));
    h.views.showBoth(QStringLiteral("three"));
    EXPECT_EQ(logged, (QStringList{"one\r\n", "two\r\n", "three"}));
}

TEST(RxViews, ClearDropsTextStillWaitingToBeDrawn)
{
    Host h;
    h.views.showBoth(QStringLiteral("first\r"));
    h.views.showBoth(QStringLiteral("waiting\r"));
    h.views.clear();
    h.views.flush();
    EXPECT_TRUE(h.views.txtRxData->toPlainText().isEmpty());
    EXPECT_TRUE(h.views.rtfRxData->toPlainText().isEmpty());
    h.views.showBoth(Repeat(QStringLiteral("w"), 50000));
    h.views.showBoth(QStringLiteral("v"));
    h.views.flush();
    EXPECT_EQ(h.views.txtRxData->toPlainText().size(), 50000 - RxText::kViewCut + 1);
}

struct EscapeCase {
    const char* name;
    const char* text;
    const char* trimmed;
};

class EscapeTrim : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeTrim, EscUpToTheNextM)
{
    EXPECT_EQ(RxViews::WithoutEscapes(QString::fromLatin1(GetParam().text)), QString::fromLatin1(GetParam().trimmed));
}

INSTANTIATE_TEST_SUITE_P(Table, EscapeTrim,
                         ::testing::Values(EscapeCase{"Colour", "\x1b[31mred\x1b[0m", "red"},
                                           EscapeCase{"TwoInARow", "a\x1b[1m\x1b[4mb", "ab"},
                                           EscapeCase{"NoMLeavesTheRest", "a\x1b[2Jb", "a[2Jb"},
                                           EscapeCase{"Plain", "no escapes", "no escapes"}),
                         [](const auto& info) { return std::string(info.param.name); });
