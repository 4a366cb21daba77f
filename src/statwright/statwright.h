// Statwright: turns a reader's status listing into a command file that sets a
// reader up the same way. Standard C++ only; all text is 8-bit and is never
// converted between code pages.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace statwright {

// Capacities of the converter's buffers. Whatever lies beyond them is ignored.
inline constexpr std::size_t kMaxDumpChars = 65535;
inline constexpr std::size_t kMaxCommandChars = 16383;
inline constexpr std::size_t kMaxSettingKeys = 1024;
inline constexpr std::size_t kMaxTableKeys = 256;

enum ExitCode : int {
    kExitOk = 0,
    kExitNoDump = 1,
    kExitDumpUnreadable = 2,
    kExitOutputFailed = 8,
};

// ---------------------------------------------------------------------------
// Character names: how the reader shows a byte ("[STX]", "[ A]", "[\80]") and
// how a command writes it.

struct CharRow {
    std::string compactName;
    std::string paddedName;
    std::string commandForm;
    std::string hexCode;
};

// The 256 rows, indexed by byte value.
const std::vector<CharRow>& charTable();

struct CharMatch {
    int row = -1;           // byte value, -1 when no name matched
    std::size_t length = 0; // length of the matched name
    explicit operator bool() const { return row >= 0; }
};

// The name that begins `text` at `pos`: compact names first, then padded ones.
CharMatch lookupCharName(std::string_view text, std::size_t pos);

// ---------------------------------------------------------------------------
// Key lists and the dump text.

struct KeyLists {
    std::vector<std::string> setting; // "<line>=" per line of <base>.ini
    std::vector<std::string> table;   // "<line>=" per line of <base>.tbl
};

// Keys from the contents of a key list file: each line without its line end
// (LF or CR LF) followed by "="; at most `limit` keys.
std::vector<std::string> parseKeyList(std::string_view content, std::size_t limit);

// Reads up to `maxBytes` of `path` into `content` when it is a regular file (or a link to
// one). Anything else (a folder, a device, a pipe) counts as unreadable: a pipe without a
// writer would otherwise stop the converter for good.
bool readRegularFile(const std::string& path, std::size_t maxBytes, std::string& content);

// Reads a key list file; a missing or unreadable file gives an empty list.
std::vector<std::string> readKeyList(const std::string& path, std::size_t limit);

// The dump as the converter holds it: CR LF turned into LF, cut to the buffer.
std::string dumpText(std::string_view raw);

// The six normalisation steps over the whole text.
std::string normalise(std::string_view text);

// Restores the horizontal tab's names that the reader lists as "[HE]".
void repairTabNames(std::string& text);

// ---------------------------------------------------------------------------
// Translation of one line.

struct Translation {
    std::string out;          // command lines joined by LF, no final LF
    std::size_t consumed = 0; // characters taken from the line start
};

// Forward searches through a fixed text that remember their last answer per
// needle, so that lines asking again and again for a partner item that never
// comes do not make the conversion quadratic.
class Finder {
public:
    explicit Finder(std::string_view text) : text_(text) {}
    // First occurrence of `needle` at or after `from`, or npos. `needle` must
    // outlive the finder (the converter only passes literals).
    std::size_t find(std::string_view needle, std::size_t from);

private:
    struct Memo {
        std::size_t from;
        std::size_t at;
    };
    std::string_view text_;
    std::unordered_map<std::string_view, Memo> memo_;
};

enum class TableMatch { None, Ignored, Key, Header };

class Converter {
public:
    // `text` must already be normalised (and tab names repaired).
    Converter(std::string text, KeyLists keys);

    // General lookup: setting keys, then the general item table.
    Translation translateGeneral(std::size_t lineStart);
    // Table lookup: table keys, then the table header table.
    Translation translateTable(std::size_t lineStart, TableMatch* match = nullptr);

    // The three passes in order; the command text with LF line ends.
    std::string run();

    const std::string& text() const { return text_; }

private:
    std::string text_;
    KeyLists keys_;
    Finder finder_;
};

// Normalises, repairs tab names and runs the three passes.
std::string convertDump(std::string_view dumpWithLf, const KeyLists& keys);

// The command text as written to the file: every LF becomes CR LF.
std::string withCrLf(std::string_view commandText);

// ---------------------------------------------------------------------------
// The whole program: `args` are the command line arguments after the program
// name, `exePath` the path the executable was started from.
int runProgram(const std::vector<std::string>& args, const std::string& exePath);

// "<base>" and "<own folder>/" of an executable path.
std::string baseName(const std::string& exePath);
std::string ownFolder(const std::string& exePath);

} // namespace statwright
