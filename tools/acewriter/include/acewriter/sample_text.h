// sample_text.h - the project's one generator of text to pack: tests, fuzz
// seeds and benchmarks draw their text from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace acewriter {

// `n` bytes of English-like text, the same for the same seed on every
// machine: words drawn with a skew toward the common ones (so that the text
// compresses about as well as prose does), sentences with a capital and a
// full stop, commas, now and then a number, lines of 64 to 75 columns ended
// by "\n", or by "\r\n" with `crlf`.
std::string sampleText(std::size_t n, std::uint64_t seed, bool crlf = false);

}  // namespace acewriter
