// Statwright's conversion of a reader's status dump. The input is the dump; a first line
// starting with "#keys" carries the key lists (setting keys, then "|" and table keys).

#include "fuzzcheck.h"
#include "statwright.h"

#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view all(reinterpret_cast<const char*>(data), size);
    statwright::KeyLists keys;
    if (all.substr(0, 5) == "#keys") {
        const size_t nl = all.find('\n');
        const std::string_view lists = all.substr(5, nl == std::string_view::npos ? all.size() - 5 : nl - 5);
        const size_t bar = lists.find('|');
        keys.setting = statwright::parseKeyList(lists.substr(0, bar), statwright::kMaxSettingKeys);
        if (bar != std::string_view::npos)
            keys.table = statwright::parseKeyList(lists.substr(bar + 1), statwright::kMaxTableKeys);
        all = nl == std::string_view::npos ? std::string_view() : all.substr(nl + 1);
    }
    FUZZ_CHECK(keys.setting.size() <= statwright::kMaxSettingKeys && keys.table.size() <= statwright::kMaxTableKeys,
               "key lists stay within their capacity");

    const std::string dump = statwright::dumpText(all);
    FUZZ_CHECK(dump.size() <= statwright::kMaxDumpChars, "the dump is cut to its buffer");
    FUZZ_CHECK(dump.size() <= all.size(), "each CR LF became one LF");

    const std::string commands = statwright::convertDump(dump, keys);
    const std::string file = statwright::withCrLf(commands);
    for (size_t i = 0; i < file.size(); ++i) {
        if (file[i] == '\n')
            FUZZ_CHECK(i > 0 && file[i - 1] == '\r', "every line of the command file ends in CR LF");
    }

    // Every byte has a name the reader shows and that name reads back as the same byte.
    if (!all.empty()) {
        const auto b = static_cast<unsigned char>(all[0]);
        const statwright::CharRow& row = statwright::charTable().at(b);
        const statwright::CharMatch m = statwright::lookupCharName(row.compactName, 0);
        FUZZ_CHECK(m.row == int(b) && m.length == row.compactName.size(), "a compact name reads back as its byte");
        const statwright::CharMatch any = statwright::lookupCharName(all, 0);
        FUZZ_CHECK(!any || any.length <= all.size(), "a match lies within the text");
    }
    return 0;
}
