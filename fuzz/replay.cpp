// Feeds files to a fuzz target's entry point, without a fuzzer: the seed
// corpus and every input that ever failed, on each test run. A broken
// property aborts; a missing path or no inputs at all fails too, so a
// mistyped path cannot pass. Files whose names begin with "." are skipped.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

namespace {

std::vector<std::filesystem::path> inputsIn(const std::filesystem::path &dir)
{
    std::vector<std::filesystem::path> files;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(dir)) {
        if (entry.is_regular_file() && entry.path().filename().string().front() != '.')
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DIR_OR_FILE...\n", argv[0]);
        return 2;
    }
    std::size_t total = 0;
    for (int a = 1; a < argc; ++a) {
        const std::filesystem::path arg = argv[a];
        std::error_code error;
        if (!std::filesystem::exists(arg, error)) {
            std::fprintf(stderr, "%s: no such file or directory\n", argv[a]);
            return 1;
        }
        const auto files = std::filesystem::is_directory(arg, error)
                               ? inputsIn(arg)
                               : std::vector<std::filesystem::path>{arg};
        for (const auto &file : files) {
            std::ifstream in(file, std::ios::binary);
            if (!in) {
                std::fprintf(stderr, "%s: cannot read\n", file.c_str());
                return 1;
            }
            const std::string bytes{std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>()};
            std::fprintf(stderr, "%s\n", file.c_str());
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(bytes.data()),
                                   bytes.size());
        }
        std::printf("%s: %zu inputs\n", argv[a], files.size());
        total += files.size();
    }
    if (total == 0) {
        std::fprintf(stderr, "no inputs\n");
        return 1;
    }
    return 0;
}
