// bench_gendata - deterministic benchmark content.
//
//   bench_gendata KIND BYTES FILE     one file of text, binary or random bytes
//   bench_gendata many COUNT FOLDER   COUNT small text files in sub-folders
//
// text:   English-like words with a skewed frequency, punctuation and line
//         breaks (about 3:1 with LZ77, like source code or mail).
// binary: an executable-like mix: x86-ish code with CALL rel32 opcodes,
//         tables of little-endian integers that grow slowly, 32-bit floats,
//         zero padding and some noise (about 2:1).
// random: xorshift output; nothing to compress.
// The same arguments always produce the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "acewriter/sample_text.h"

namespace {

using Rng = acewriter::SampleRng;

// Text from the project's generator, seeded from the stream of this run.
void text(std::vector<std::uint8_t>& out, std::size_t n, Rng& rng) {
    const std::string t = acewriter::sampleText(n, rng.next());
    out.insert(out.end(), t.begin(), t.end());
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void binary(std::vector<std::uint8_t>& out, std::size_t n, Rng& rng) {
    // A small set of instruction-like fragments, reused with varying operands.
    static const std::uint8_t kOps[][4] = {
        {0x55, 0x8B, 0xEC, 0x83}, {0x8B, 0x45, 0x08, 0x50}, {0x89, 0x45, 0xFC, 0x33},
        {0xC3, 0x90, 0x90, 0x90}, {0x6A, 0x00, 0xFF, 0x15}, {0x85, 0xC0, 0x74, 0x0A},
        {0x8D, 0x4D, 0xF0, 0x51}, {0x83, 0xC4, 0x0C, 0x5D},
    };
    std::uint32_t counter = 0x1000;
    while (out.size() < n) {
        const unsigned kind = rng.below(10);
        const std::size_t here = out.size();
        if (kind < 5) {  // code
            const unsigned count = 8 + rng.below(48);
            for (unsigned i = 0; i < count; ++i) {
                if (rng.below(6) == 0) {
                    out.push_back(0xE8);
                    put32(out,
                          static_cast<std::uint32_t>(0x400000 + rng.below(1u << 16) * 16 - here));
                } else {
                    const auto& op = kOps[rng.below(8)];
                    out.insert(out.end(), op, op + 2 + rng.below(3));
                    if (rng.below(3) == 0) out.push_back(static_cast<std::uint8_t>(rng.below(256)));
                }
            }
        } else if (kind < 7) {  // table of slowly growing integers
            const unsigned count = 16 + rng.below(64);
            for (unsigned i = 0; i < count; ++i) {
                counter += 4 + rng.below(8) * 4;
                put32(out, counter);
            }
        } else if (kind < 8) {  // floats
            const unsigned count = 8 + rng.below(32);
            float f = static_cast<float>(rng.below(1000)) / 7.0f;
            for (unsigned i = 0; i < count; ++i) {
                f += 0.25f * static_cast<float>(rng.below(5));
                std::uint32_t bits;
                std::memcpy(&bits, &f, 4);
                put32(out, bits);
            }
        } else if (kind < 9) {  // padding
            out.insert(out.end(), 16 + rng.below(112), std::uint8_t{0});
        } else {  // noise: resources, compressed bits
            const unsigned count = 8 + rng.below(40);
            for (unsigned i = 0; i < count; ++i)
                out.push_back(static_cast<std::uint8_t>(rng.next() >> 56));
        }
    }
    out.resize(n);
}

void random(std::vector<std::uint8_t>& out, std::size_t n, Rng& rng) {
    out.resize(n);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const std::uint64_t v = rng.next();
        std::memcpy(out.data() + i, &v, 8);
    }
    for (; i < n; ++i) out[i] = static_cast<std::uint8_t>(rng.next());
}

bool writeAll(const std::string& path, const std::vector<std::uint8_t>& data) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    return std::fclose(f) == 0 && ok;
}

std::size_t parseSize(const char* s) {
    char* end = nullptr;
    unsigned long long v = std::strtoull(s, &end, 10);
    if (*end == 'K' || *end == 'k') v <<= 10;
    else if (*end == 'M' || *end == 'm') v <<= 20;
    else if (*end == 'G' || *end == 'g') v <<= 30;
    return static_cast<std::size_t>(v);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr,
                     "usage: bench_gendata text|binary|random BYTES FILE\n"
                     "       bench_gendata many COUNT FOLDER\n");
        return 2;
    }
    const std::string kind = argv[1];
    const std::size_t n = parseSize(argv[2]);
    std::vector<std::uint8_t> data;
    if (kind == "many") {
        // Small files of 100 to 1100 bytes, 1000 to a folder.
        Rng rng(7);
        for (std::size_t i = 0; i < n; ++i) {
            const std::string dir = std::string(argv[3]) + "/d" + std::to_string(i / 1000);
            if (i % 1000 == 0) std::filesystem::create_directories(dir);
            data.clear();
            text(data, 100 + rng.below(1000), rng);
            if (!writeAll(dir + "/f" + std::to_string(i) + ".txt", data)) return 1;
        }
        return 0;
    }
    Rng rng(kind.size() * 977 + n);
    data.reserve(n + 1024);
    if (kind == "text") text(data, n, rng);
    else if (kind == "binary") binary(data, n, rng);
    else if (kind == "random") random(data, n, rng);
    else return 2;
    if (!writeAll(argv[3], data)) {
        std::perror(argv[3]);
        return 1;
    }
    return 0;
}
