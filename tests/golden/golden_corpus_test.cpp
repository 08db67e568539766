// Asks the built module every question of the golden corpus and fails on
// any answer that differs from the stored one. Every build runs it, on every
// compiler, optimisation level and CPU: the answers are the same everywhere
// or the build is wrong.
//
// Usage: golden_corpus_test CORPUS-FILE
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "brimvale.h"
#include "corpus_format.h"

namespace {

TriVertex VertexAt(const std::vector<float>& values, size_t index) {
    TriVertex v;
    // The host's own bytes: a pattern the library must never look at.
    std::memset(&v, 0xA5, sizeof v);
    v.x = values[3 * index];
    v.y = values[3 * index + 1];
    v.z = values[3 * index + 2];
    return v;
}

// Parses "<query> <expected> <count> <label> : <hex>..."; false if malformed.
bool Parse(const std::string& line, golden::Case& out) {
    std::istringstream in(line);
    int expected = 0;
    std::string colon;
    if (!(in >> out.query >> expected >> out.count >> out.label >> colon) || colon != ":" ||
        (expected != 0 && expected != 1)) {
        return false;
    }
    out.expected = expected == 1;
    out.values.clear();
    std::string hex;
    while (in >> hex) {
        if (hex.size() != 8) {
            return false;
        }
        const auto bits = static_cast<uint32_t>(std::stoul(hex, nullptr, 16));
        float value;
        std::memcpy(&value, &bits, sizeof value);
        out.values.push_back(value);
    }
    return out.values.size() >= 9 && out.values.size() % 3 == 0;
}

// The library's answer, or false with `valid` cleared when the case holds
// too few records for its query.
bool Ask(const golden::Case& c, bool& valid) {
    const Tri reference{VertexAt(c.values, 0), VertexAt(c.values, 1), VertexAt(c.values, 2)};
    const size_t records = c.values.size() / 3 - 3;
    valid = true;
    if (c.query == "TT" && records == 3) {
        const Tri second{VertexAt(c.values, 3), VertexAt(c.values, 4), VertexAt(c.values, 5)};
        return CheckTriTriCollision(&reference, &second);
    }
    if (c.query == "TP" && records == 1) {
        return CheckTriPointCollision(&reference, c.values[9], c.values[10], c.values[11]);
    }
    if (c.query == "TS" && (c.count < 0 || records == static_cast<size_t>(c.count) + 3)) {
        std::vector<TriVertex> strip;
        for (size_t i = 0; i < records; ++i) {
            strip.push_back(VertexAt(c.values, 3 + i));
        }
        return CheckTriTriArrayCollision(&reference, strip.data(), c.count);
    }
    if (c.query == "PA" && c.count >= 0 && records == static_cast<size_t>(c.count)) {
        std::vector<Vec3> points;
        for (size_t i = 0; i < records; ++i) {
            points.push_back(Vec3{c.values[9 + 3 * i], c.values[10 + 3 * i], c.values[11 + 3 * i]});
        }
        return CheckTriPointArrayCollision(&reference, points.data(), c.count);
    }
    valid = false;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS-FILE\n", argv[0]);
        return 2;
    }
    std::ifstream file(argv[1]);
    std::string line;
    if (!std::getline(file, line) || line != golden::kHeader) {
        std::fprintf(stderr, "%s: not a corpus of version \"%s\"\n", argv[1], golden::kHeader);
        return 1;
    }
    int line_number = 1, cases = 0, failures = 0;
    golden::Case c;
    while (std::getline(file, line)) {
        ++line_number;
        if (line.empty() || line[0] == '#') {
            continue;
        }
        bool valid = Parse(line, c);
        const bool answer = valid && Ask(c, valid);
        if (!valid) {
            std::fprintf(stderr, "%s:%d: malformed case\n", argv[1], line_number);
            ++failures;
        } else if (answer != c.expected) {
            std::fprintf(stderr, "%s:%d: %s %s: expected %d, got %d\n", argv[1], line_number, c.query.c_str(),
                         c.label.c_str(), c.expected, answer);
            ++failures;
        }
        ++cases;
    }
    if (failures != 0 || cases == 0) {
        std::fprintf(stderr, "golden corpus: %d of %d cases failed\n", failures, cases);
        return 1;
    }
    std::printf("golden corpus: all %d answers identical\n", cases);
    return 0;
}
