/*
 * Reads the key list and dump files and reshapes the dump text into the form the translators
 * expect. readRegularFile opens a path without blocking and reads it only when it is a regular
 * file. readKeyList and parseKeyList turn each line of a file into a "line=" key. dumpText folds
 * CR LF into LF and cuts the text to kMaxDumpChars. normalise then applies its space rules in a
 * fixed order, repairTabNames edits the tab names in place, and withCrLf restores CR LF for the
 * written command file.
 */
#include "statwright.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace statwright {

// Every line becomes a key, an empty line included, so "AB\r\n\r\nCD" gives "AB=", "=" and "CD=".
// A final LF adds no empty key, because pos then equals the size and the loop stops.
std::vector<std::string> parseKeyList(std::string_view content, std::size_t limit)
{
    std::vector<std::string> keys;
    std::size_t pos = 0;
    while (pos < content.size() && keys.size() < limit) {
        std::size_t lf = content.find('\n', pos);
        const bool last = lf == std::string_view::npos;
        // With no LF left, lf is set to the text's end, so pos becomes size + 1 and the loop ends
        // after this last line.
        if (last)
            lf = content.size();
        std::string_view line = content.substr(pos, lf - pos);
        // Key lists edited on Windows keep their CR LF; the CR is no part of the key.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        keys.emplace_back(std::string(line) + "=");
        pos = lf + 1;
    }
    return keys;
}

// A file longer than maxBytes gives its first maxBytes bytes and true; on any failure the content
// comes back empty.
bool readRegularFile(const std::string& path, std::size_t maxBytes, std::string& content)
{
    content.clear();
    // Opened without blocking so that a pipe is turned down here instead of waiting in open
    // for a writer that may never come.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    char buf[8192];
    while (ok && content.size() < maxBytes) {
        const ssize_t n = ::read(fd, buf, std::min(sizeof buf, maxBytes - content.size()));
        if (n == 0)
            break;
        // Only EINTR retries the read; any other error ends the loop with ok false, which clears
        // what was already read.
        if (n < 0) {
            ok = errno == EINTR;
            continue;
        }
        content.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (!ok)
        content.clear();
    return ok;
}

std::vector<std::string> readKeyList(const std::string& path, std::size_t limit)
{
    std::string content;
    // Key files are read whole; `limit` caps only the number of keys, not the bytes read.
    if (!readRegularFile(path, std::numeric_limits<std::size_t>::max(), content))
        return {};
    return parseKeyList(content, limit);
}

// A CR is dropped only when an LF follows it, so "A\r\nB" becomes "A\nB", while a lone CR, even a
// final one, is kept. Copying stops once kMaxDumpChars characters are held.
std::string dumpText(std::string_view raw)
{
    std::string text;
    text.reserve(raw.size() < kMaxDumpChars ? raw.size() : kMaxDumpChars);
    for (std::size_t i = 0; i < raw.size() && text.size() < kMaxDumpChars; ++i) {
        if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')
            continue; // the LF that follows stands for the pair
        text.push_back(raw[i]);
    }
    return text;
}

namespace {

// Builds a new string instead of editing in place, so replaced text is never searched again.
void replaceAll(std::string& s, std::string_view from, std::string_view to)
{
    std::string out;
    out.reserve(s.size());
    std::size_t pos = 0;
    for (;;) {
        const std::size_t hit = s.find(from, pos);
        if (hit == std::string::npos)
            break;
        out.append(s, pos, hit - pos);
        out.append(to);
        pos = hit + from.size();
    }
    out.append(s, pos, std::string::npos);
    s.swap(out);
}

bool isCommaOrEquals(char c) { return c == ',' || c == '='; }

} // namespace

std::string normalise(std::string_view input)
{
    std::string t(input);

    for (char& c : t)
        if (c == '\t')
            c = ' ';

    // Runs after tabs become spaces but before runs of spaces collapse, so only the exact
    // single-space form is shortened.
    replaceAll(t, "RSS Family ", "RSS ");

    {
        // A space is dropped only when the kept text already ends in a space, so each run of
        // spaces leaves exactly one.
        std::string out;
        out.reserve(t.size());
        for (char c : t)
            if (!(c == ' ' && !out.empty() && out.back() == ' '))
                out.push_back(c);
        t.swap(out);
    }

    {
        // Since runs are single by now, removing one space before "," or "=" is enough: "A ,B"
        // becomes "A,B".
        std::string out;
        out.reserve(t.size());
        for (std::size_t i = 0; i < t.size(); ++i)
            if (!(t[i] == ' ' && i + 1 < t.size() && isCommaOrEquals(t[i + 1])))
                out.push_back(t[i]);
        t.swap(out);
    }

    {
        // Looks at the previous character of the step's input, so "A= 1" becomes "A=1".
        std::string out;
        out.reserve(t.size());
        for (std::size_t i = 0; i < t.size(); ++i)
            if (!(t[i] == ' ' && i > 0 && isCommaOrEquals(t[i - 1])))
                out.push_back(t[i]);
        t.swap(out);
    }

    {
        // Trims spaces at both ends of each line. The last piece gets no LF, so a text that ended
        // with LF still ends with exactly one.
        std::string out;
        out.reserve(t.size());
        std::size_t pos = 0;
        for (;;) {
            std::size_t lf = t.find('\n', pos);
            const bool last = lf == std::string::npos;
            std::size_t b = pos;
            std::size_t e = last ? t.size() : lf;
            while (b < e && t[b] == ' ')
                ++b;
            while (e > b && t[e - 1] == ' ')
                --e;
            out.append(t, b, e - b);
            if (last)
                break;
            // Blank lines at the very start vanish; later ones stay as empty lines.
            if (!out.empty())
                out.push_back('\n');
            pos = lf + 1;
        }
        t.swap(out);
    }
    return t;
}

// Each match has its 'E' overwritten with 'T', turning "[ HE]" into "[ HT]" and "[HE]" into "[HT]"
// at offsets 6 and 12. The length never changes, so the edit works in place and the scan skips
// past each match. A text of at most 14 characters is left alone.
void repairTabNames(std::string& text)
{
    if (text.size() <= 14)
        return;
    static constexpr std::string_view kPadded0 = " 0:[ HE]";
    static constexpr std::string_view kPadded1 = " 1:[ HE]";
    static constexpr std::string_view kCompact = " (0:non 1:[HE])";
    std::size_t i = 0;
    while (i < text.size()) {
        const std::string_view rest = std::string_view(text).substr(i);
        if (rest.starts_with(kPadded0) || rest.starts_with(kPadded1)) {
            text[i + 6] = 'T';
            i += kPadded0.size();
        } else if (rest.starts_with(kCompact)) {
            text[i + 12] = 'T';
            i += kCompact.size();
        } else {
            ++i;
        }
    }
}

std::string withCrLf(std::string_view commandText)
{
    std::string out;
    // Reserves room for one added CR for every eight characters.
    out.reserve(commandText.size() + commandText.size() / 8);
    for (char c : commandText) {
        if (c == '\n')
            out.push_back('\r');
        out.push_back(c);
    }
    return out;
}

} // namespace statwright
