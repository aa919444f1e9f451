// sample_text.h - the project's one generator of text to pack: tests, fuzz
// seeds and benchmarks draw their text from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace acewriter {

// xorshift64: the seeded stream behind the generator, for callers that make
// other sample data beside it. Small, fast, the same sequence everywhere.
class SampleRng {
public:
    explicit SampleRng(std::uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    std::uint64_t next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 7;
        s_ ^= s_ << 17;
        return s_;
    }
    // A number below n.
    unsigned below(unsigned n) { return static_cast<unsigned>((next() >> 11) % n); }

private:
    std::uint64_t s_;
};

// `n` bytes of English-like text, the same for the same seed on every
// machine: words drawn with a skew toward the common ones (so that the text
// compresses about as well as prose does), sentences with a capital and a
// full stop, commas, now and then a number, lines of 64 to 75 columns ended
// by "\n", or by "\r\n" with `crlf`.
std::string sampleText(std::size_t n, std::uint64_t seed, bool crlf = false);

}  // namespace acewriter
