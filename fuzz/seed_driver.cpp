// Runs a fuzz target without libFuzzer, for the builds it does not support
// (GCC, the cross builds under QEMU): every seed input named, then a fixed
// number of inputs made from them by random edits. The edits come from a
// fixed seed, so a run that fails fails again the same way; the input that
// failed is written to seed-driver-failure.bin in the working directory.
//
//   <target> [--edits N] [--seed S] FILE-OR-FOLDER...
#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size);

namespace {

using Input = std::vector<uint8_t>;

constexpr std::size_t kLargestInput = 4096;

// The input being run, for the abort handler: a target reports a
// disagreement by aborting.
const Input* running = nullptr;

extern "C" void SaveRunningInput(int) {
    static const char kName[] = "seed-driver-failure.bin";
    const int file = open(kName, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (file >= 0 && running != nullptr) {
        (void)!write(file, running->data(), running->size());
        close(file);
        static const char kSaved[] = "seed driver: the failing input is in seed-driver-failure.bin\n";
        (void)!write(STDERR_FILENO, kSaved, sizeof kSaved - 1);
    }
    std::signal(SIGABRT, SIG_DFL);
    std::raise(SIGABRT);
}

void Run(const Input& input) {
    running = &input;
    LLVMFuzzerTestOneInput(input.data(), input.size());
    running = nullptr;
}

Input ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Input(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Binary32 values the queries treat specially, as byte patterns to drop in.
const uint32_t kTellingFloats[] = {0x00000000, 0x80000000, 0x3f800000, 0xbf800000, 0x7f800000, 0xff800000,
                                   0x7fc00000, 0x7fa00001, 0x00000001, 0x007fffff, 0x00800000, 0x7f7fffff,
                                   0xff7fffff, 0x40000000, 0x33800000, 0x5e800000};

// One to eight edits of a seed: bytes overwritten or flipped, a telling
// float dropped in, a run of bytes repeated, removed or added.
Input Edit(Input input, std::mt19937& rng) {
    const auto below = [&rng](std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(rng() % n); };
    for (std::size_t edits = 1 + below(8); edits > 0; --edits) {
        switch (below(6)) {
            case 0:
                if (!input.empty()) input[below(input.size())] = static_cast<uint8_t>(rng());
                break;
            case 1:
                if (!input.empty()) input[below(input.size())] ^= static_cast<uint8_t>(1U << below(8));
                break;
            case 2:
                if (input.size() >= 4) {
                    const uint32_t value = kTellingFloats[below(std::size(kTellingFloats))];
                    std::memcpy(&input[below(input.size() - 3)], &value, sizeof value);
                }
                break;
            case 3: {
                const std::size_t from = below(input.size());
                const std::size_t length = std::min(below(input.size() - from + 1), kLargestInput - input.size());
                const Input run(input.begin() + static_cast<std::ptrdiff_t>(from),
                                input.begin() + static_cast<std::ptrdiff_t>(from + length));
                input.insert(input.begin() + static_cast<std::ptrdiff_t>(below(input.size() + 1)), run.begin(), run.end());
                break;
            }
            case 4: {
                const std::size_t from = below(input.size());
                const std::size_t length = below(input.size() - from + 1);
                input.erase(input.begin() + static_cast<std::ptrdiff_t>(from),
                            input.begin() + static_cast<std::ptrdiff_t>(from + length));
                break;
            }
            default:
                for (std::size_t n = below(64); n > 0 && input.size() < kLargestInput; --n) {
                    input.push_back(static_cast<uint8_t>(rng()));
                }
                break;
        }
    }
    return input;
}

}  // namespace

int main(int argc, char** argv) {
    unsigned long edits = 0;
    unsigned long seed = 1;
    std::vector<Input> seeds;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--edits" || arg == "--seed") && i + 1 < argc) {
            (arg == "--edits" ? edits : seed) = std::strtoul(argv[++i], nullptr, 10);
        } else if (std::filesystem::is_directory(arg)) {
            // In name order, so that the edits do not depend on the file system.
            std::vector<std::filesystem::path> files;
            for (const auto& entry : std::filesystem::directory_iterator(arg)) {
                files.push_back(entry.path());
            }
            std::sort(files.begin(), files.end());
            for (const auto& file : files) {
                seeds.push_back(ReadFile(file));
            }
        } else if (std::filesystem::is_regular_file(arg)) {
            seeds.push_back(ReadFile(arg));
        } else {
            std::fprintf(stderr, "seed driver: no such input or option: %s\n", arg.c_str());
            return 2;
        }
    }
    if (seeds.empty()) {
        std::fprintf(stderr, "seed driver: no seed inputs given\n");
        return 2;
    }
    std::signal(SIGABRT, SaveRunningInput);
    for (const Input& input : seeds) {
        Run(input);
    }
    std::mt19937 rng(static_cast<std::mt19937::result_type>(seed));
    for (unsigned long n = 0; n < edits; ++n) {
        Run(Edit(seeds[rng() % seeds.size()], rng));
    }
    std::printf("seed driver: %zu seeds and %lu edited inputs (seed %lu), no disagreement\n", seeds.size(), edits, seed);
    return 0;
}
