// sample_text.cpp - seeded English-like text.
#include "acewriter/sample_text.h"

#include <cstring>

namespace acewriter {
namespace {

// Common English words first, then the archive's own vocabulary.
const char* const kWords[] = {
    "the",      "of",      "and",      "to",       "a",        "in",      "is",       "that",
    "for",      "it",      "as",       "with",     "was",      "on",      "be",       "by",
    "archive",  "volume",  "entry",    "header",   "decoder",  "window",  "match",    "table",
    "stream",   "block",   "length",   "distance", "symbol",   "literal", "code",     "width",
    "data",     "file",    "folder",   "name",     "size",     "packed",  "unpacked", "dictionary",
    "solid",    "comment", "password", "cipher",   "checksum", "reader",  "writer",   "progress",
    "callback", "handle",  "record",   "result",   "error",    "buffer",  "memory",   "system",
    "which",    "this",    "from",     "or",       "have",     "an",      "they",     "but",
    "not",      "are",     "at",       "one",      "all",      "were",    "we",       "when",
    "there",    "can",     "been",     "has",      "more",     "if",      "no",       "out",
    "so",       "said",    "what",     "up",       "its",      "about",   "into",     "than",
    "them",     "only",    "other",    "new",      "some",     "could",   "time",     "these",
    "two",      "may",     "then",     "do",       "first",    "any",     "my",       "now",
    "such",     "like",    "our",      "over",     "man",      "me",      "even",     "most",
    "made",     "after",   "also",     "did",      "many",     "before",  "must",     "through",
    "years",    "where",   "much",     "your",     "way",      "well",    "down",     "should",
};
// Taken from the array, so it follows the list. Adding or moving words changes the text for
// existing seeds.
constexpr unsigned kWordCount = sizeof kWords / sizeof *kWords;

}  // namespace

std::string sampleText(std::size_t n, std::uint64_t seed, bool crlf) {
    // All choices come from this one stream, so the number and order of draws below are part of
    // the result: one more draw would change all the text after it.
    SampleRng rng(seed);
    std::string out;
    // The extra room is for the last pass, which may run past n.
    out.reserve(n + 96);
    unsigned column = 0;
    bool capital = true;
    while (out.size() < n) {
        // Skewed choice: the smaller of two draws, so small indices come often.
        const unsigned a = rng.below(kWordCount), b = rng.below(kWordCount);
        // With 128 words, the first comes up in 255 of 16384 cases and the last in just 1.
        const char* w = kWords[a < b ? a : b];
        const std::size_t len = std::strlen(w);
        const std::size_t start = out.size();
        out.append(w, len);
        // In ASCII a capital is 32 below its small letter: 't' is 116 and 'T' is 84.
        if (capital && out[start] >= 'a' && out[start] <= 'z') out[start] = char(out[start] - 32);
        capital = false;
        column += static_cast<unsigned>(len) + 1;
        // One draw decides what follows the word: 0 to 5 a full stop, 6 to 11 a comma, 12 a
        // number, anything else nothing.
        const unsigned p = rng.below(100);
        if (p < 6) {
            out += '.';
            capital = true;
        } else if (p < 12) {
            out += ',';
        } else if (p == 12) {
            out += ' ';
            out += std::to_string(rng.below(100000));
        }
        // The bound is drawn anew after each word, from 64 to 75. The line break takes the place
        // of the space.
        if (column > 64 + rng.below(12)) {
            out += crlf ? "\r\n" : "\n";
            column = 0;
        } else {
            out += ' ';
        }
    }
    // Cuts to exactly n bytes, which may split a word or an "\r\n" pair.
    out.resize(n);
    return out;
}

}  // namespace acewriter
