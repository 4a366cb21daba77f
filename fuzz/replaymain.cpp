// Replays saved inputs through a fuzz target without the fuzzer: an ordinary program that the
// normal build compiles and CTest runs, so every crash once found stays found.
//   replay_<target> FILE|FOLDER...

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Supplied by whichever fuzz target this program is linked with; its return value is not used.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// Returns 1 only when the file cannot be opened, which main counts as unreadable; a broken
// FUZZ_CHECK inside the target aborts the whole process instead.
int RunFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
        return 1;
    }
    // An empty file is still passed on, with size 0.
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::fprintf(stderr, "replay: %s (%zu bytes)\n", path.c_str(), bytes.size());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    int failures = 0;
    int inputs = 0;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path p(argv[i]);
        if (std::filesystem::is_directory(p)) {
            std::vector<std::filesystem::path> files;
            for (const auto& e : std::filesystem::recursive_directory_iterator(p)) {
                // Hidden files and .md notes in the folder tree are not inputs.
                if (e.is_regular_file() && e.path().filename().string().front() != '.' && e.path().extension() != ".md")
                    files.push_back(e.path());
            }
            // Sorted so a folder's inputs always run in the same order.
            std::sort(files.begin(), files.end());
            for (const auto& f : files) {
                failures += RunFile(f);
                ++inputs;
            }
        } else if (std::filesystem::exists(p)) {
            failures += RunFile(p);
            ++inputs;
        }
    }
    std::fprintf(stderr, "replay: %d inputs replayed, %d unreadable\n", inputs, failures);
    // Exits 1 if any input was unreadable; a named path that does not exist is skipped and counts
    // as neither.
    return failures == 0 ? 0 : 1;
}
