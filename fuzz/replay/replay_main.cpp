// Replays the inputs that fuzz runs kept, through the fuzz targets' own entry
// points, without libFuzzer: so every build (gcc as well) runs them.
//   fuzz_replay <target> <folder>   every file in folder (none: nothing to do)
//   fuzz_replay <target> <file>...
// A target that crashes on an input ends the process, as under the fuzzer;
// the input is named on standard error first.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

struct replay_target {
    const char* name;
    int (*one_input)(const uint8_t* data, size_t size);
};

#include "replay_targets.inc"

std::vector<std::string> inputs_of(const std::string& path)
{
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    std::error_code ec;
    if (!fs::is_directory(path, ec)) {
        if (fs::exists(path, ec)) files.push_back(path);
        return files;
    }
    for (const auto& entry : fs::directory_iterator(path))
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
            files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: fuzz_replay <target> <folder or file>...\n");
        return 2;
    }
    const replay_target* target = nullptr;
    for (const replay_target& t : replay_targets)
        if (std::strcmp(t.name, argv[1]) == 0) target = &t;
    if (!target) {
        std::fprintf(stderr, "fuzz_replay: no target %s\n", argv[1]);
        return 2;
    }
    int count = 0;
    for (int i = 2; i < argc; ++i) {
        for (const std::string& file : inputs_of(argv[i])) {
            std::ifstream in(file, std::ios::binary);
            std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::fprintf(stderr, "replaying %s (%zu bytes)\n", file.c_str(), bytes.size());
            std::fflush(stderr);
            // as libFuzzer does: a block of exactly the input's size, so a
            // read past its end stops an instrumented build
            auto exact = std::make_unique<uint8_t[]>(bytes.size());
            std::copy(bytes.begin(), bytes.end(), exact.get());
            target->one_input(exact.get(), bytes.size());
            ++count;
        }
    }
    std::printf("%s: %d inputs replayed\n", target->name, count);
    return 0;
}
