// The three passes over the normalised dump and the lookups that pick a
// line's translator in each of them.
#include "translators.h"

#include <algorithm>

namespace statwright {

namespace {

constexpr std::string_view kTable0 = "+++++ table 0 +++++";
constexpr std::string_view kEnd = "********* END **********";

struct Header {
    std::string_view prefix;
    std::string_view output; // empty: an ignored line
};

constexpr Header kHeaders[] = {
    {"******** STATUS ********", ""},
    {"********* END **********", ""},
    {"System version", ""},
    {"Decode version", ""},
    {"?", ""},
    {"(", ""},
    {"+++++ table 0 +++++", "EDITDDMTBL=0"},
    {"+++++ table 1 +++++", "EDITDDMTBL=1"},
    {"+++++ table 2 +++++", "EDITDDMTBL=2"},
    {"+++++ table 3 +++++", "EDITDDMTBL=3"},
    {"+++++ table 4 +++++", "EDITDDMTBL=4"},
    {"+++++ table 5 +++++", "EDITDDMTBL=5"},
    {"+++++ table 6 +++++", "EDITDDMTBL=6"},
    {"+++++ table 7 +++++", "EDITDDMTBL=7"},
    {"+++++ table 8 +++++", "EDITDDMTBL=8"},
};

bool lineBegins(std::string_view t, std::size_t line, std::string_view s) { return t.substr(line).starts_with(s); }

// The command text has a fixed capacity: whole command lines are kept while
// they fit, and everything from the first one that does not is dropped.
class CommandText {
public:
    void append(std::string_view out)
    {
        if (out.empty())
            return;
        std::size_t pos = 0;
        for (;;) {
            const std::size_t lf = out.find('\n', pos);
            const std::string_view piece = out.substr(pos, lf == npos ? npos : lf - pos);
            if (full_ || text_.size() + piece.size() + 1 > kMaxCommandChars) {
                full_ = true;
                return;
            }
            text_.append(piece);
            text_.push_back('\n');
            if (lf == npos)
                return;
            pos = lf + 1;
        }
    }
    std::string take() { return std::move(text_); }

private:
    std::string text_;
    bool full_ = false;
};

// Walks the lines of `t`: calls `visit(lineStart, lineFeed)` for each line
// that ends with an LF; `visit` returns the characters consumed, or a
// negative value to end the walk.
template <typename Visit>
void walkLines(std::string_view t, Visit visit)
{
    std::size_t pos = 0;
    while (pos < t.size()) {
        const std::size_t lf = t.find('\n', pos);
        if (lf == npos)
            return; // a last line without a line end is never examined
        const long long consumed = visit(pos, lf);
        if (consumed < 0)
            return;
        pos = std::max(lf + 1, pos + static_cast<std::size_t>(consumed));
    }
}

} // namespace

Converter::Converter(std::string text, KeyLists keys) : text_(std::move(text)), keys_(std::move(keys)), finder_(text_)
{}

Translation Converter::translateTable(std::size_t lineStart, TableMatch* match)
{
    TableMatch dummy;
    TableMatch& m = match ? *match : dummy;
    for (const std::string& key : keys_.table)
        if (lineBegins(text_, lineStart, key)) {
            m = TableMatch::Key;
            return copyKey(text_, lineStart);
        }
    for (const Header& h : kHeaders)
        if (lineBegins(text_, lineStart, h.prefix)) {
            m = h.output.empty() ? TableMatch::Ignored : TableMatch::Header;
            return {std::string(h.output)};
        }
    m = TableMatch::None;
    return {};
}

Translation Converter::translateGeneral(std::size_t lineStart)
{
    for (const std::string& key : keys_.setting)
        if (lineBegins(text_, lineStart, key))
            return copyKey(text_, lineStart);
    const Item* item = findItem(text_, lineStart);
    if (!item)
        return {};
    Ctx ctx{text_, finder_};
    return item->translate(ctx, lineStart, *item);
}

std::string Converter::run()
{
    CommandText out;
    const std::string_view t = text_;

    // The section from table 0 up to the END line.
    bool started = false;
    walkLines(t, [&](std::size_t line, std::size_t) -> long long {
        if (!started) {
            if (!lineBegins(t, line, kTable0))
                return 0;
            started = true;
        }
        if (lineBegins(t, line, kEnd))
            return -1;
        Translation tr = translateTable(line);
        out.append(tr.out);
        return static_cast<long long>(tr.consumed);
    });

    // The table sections that come before table 0.
    started = false;
    walkLines(t, [&](std::size_t line, std::size_t) -> long long {
        TableMatch match;
        Translation tr = translateTable(line, &match);
        if (!started) {
            if (match != TableMatch::Key && match != TableMatch::Header)
                return 0;
            started = true;
        }
        if (lineBegins(t, line, kTable0))
            return -1;
        out.append(tr.out);
        return static_cast<long long>(tr.consumed);
    });

    // All general settings.
    walkLines(t, [&](std::size_t line, std::size_t) -> long long {
        Translation tr = translateGeneral(line);
        out.append(tr.out);
        return static_cast<long long>(tr.consumed);
    });

    return out.take();
}

std::string convertDump(std::string_view dumpWithLf, const KeyLists& keys)
{
    std::string text = normalise(dumpWithLf);
    repairTabNames(text);
    Converter converter(std::move(text), keys);
    return converter.run();
}

} // namespace statwright
