// Replays inputs through a fuzz target without a fuzzing engine: every file named, and every
// file of every folder named (in name order), once. A target finding a fault ends the process;
// replaying nothing fails too, so that a lost corpus is not taken for a clean one.
#include "fuzz/KT.Fuzz.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

std::vector<std::filesystem::path> InputsOf(const std::filesystem::path& Arg) {
    if (!std::filesystem::is_directory(Arg))
        return {Arg};
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(Arg))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

void Replay(const std::filesystem::path& File) {
    std::ifstream in(File, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", File.c_str());
        std::exit(2);
    }
    const std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
    std::fprintf(stderr, "replaying %s (%zu bytes)\n", File.c_str(), bytes.size());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

} // namespace

int main(int argc, char** argv) {
    size_t count = 0;
    for (int i = 1; i < argc; ++i) {
        for (const auto& file : InputsOf(argv[i])) {
            Replay(file);
            ++count;
        }
    }
    std::fprintf(stderr, "replayed %zu inputs\n", count);
    return count > 0 ? 0 : 1;
}
