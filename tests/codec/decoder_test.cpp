#include "codec.h"

#include "stream_writer.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

namespace {

using codectest::bytes;
using codectest::hex;
using codectest::LzWriter;
using unace::CodecStatus;

using codectest::decode;

// Decodes one entry with a new Decoder, so no earlier history is in reach. dictBits is the base-2
// logarithm of the dictionary size: 15 means 32 KiB. Tests that need history pass their own
// Decoder to the overload from codectest.
codectest::Decoded decode(int type, const std::vector<std::uint8_t>& packed, std::uint64_t size,
                          unsigned dictBits = 15) {
    unace::Decoder d;
    return decode(d, type, packed, size, dictBits);
}

// One stream with its answer. packed and expected are hex text, and crc is the aceCrc32 register
// over the decoded bytes, without a final inversion.
struct StreamCase {
    const char* name;
    int type;
    const char* packed;
    const char* expected;
    std::uint32_t crc;
};

// Adjacent string literals join without a space in places, giving runs such as "0000", so hex()
// has to accept bytes that are not separated.
const StreamCase kKnownStreams[] = {
    {"lz77", 1,
     "80 24 99 83 00 00 00 00 05 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 04 00 14 00 00 00 04 "
     "00"
     "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
     "00"
     "14 00 00 00 49 C0 40 00 06 40 40 21 82 90 D4 35 00 40 74 9F",
     "616263646566676861626364656667685862636421", 0x3A8E9764},
    {"delta", 2,
     "90 24 91 8D 00 00 00 40 05 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
     "00"
     "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
     "00"
     "00 00 00 00 00 00 00 00 20 40 00 00 17 00 24 49 01 80 40 00 30 89 00 00 00 00 80 01",
     "01 06 02 06 03 06 04 06 21", 0xF6D53EA9},
    {"exe", 2,
     "94 24 91 8D 14 00 00 00 14 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 05 00 00 00 "
     "00"
     "00 00 00 00 14 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 11 "
     "00"
     "00 00 00 00 00 00 00 00 20 40 00 00 23 00 24 49 20 7A 80 00 F8 FF E8 0E 00 00 80 01",
     "90 E8 0F 00 00 00 90 E9 19 00 90 90 90 90 55", 0x6617CC68},
};

TEST(KnownStreams, DecodeBitExactAtEveryChunking) {
    for (const auto& c : kKnownStreams) {
        const auto packed = hex(c.packed);
        const auto expected = hex(c.expected);
        for (std::size_t flush : {std::size_t{1}, std::size_t{3}, std::size_t{256} << 10}) {
            for (std::size_t step : {std::size_t{1}, std::size_t{5}, SIZE_MAX}) {
                for (bool lend : {false, true}) {
                    unace::Decoder d;
                    d.setFlushSize(flush);
                    codectest::ChunkSource src(packed, step);
                    src.lend = lend;
                    codectest::VectorSink sink;
                    ASSERT_EQ(d.decodeEntry(c.type, 10, expected.size(), src, sink),
                              CodecStatus::Ok)
                        << c.name << " flush " << flush << " step " << step << " lend " << lend;
                    EXPECT_EQ(sink.data, expected)
                        << c.name << " flush " << flush << " step " << step << " lend " << lend;
                    EXPECT_LE(sink.largest, flush) << c.name;
                    EXPECT_EQ(unace::aceCrc32(sink.data.data(), sink.data.size()), c.crc) << c.name;
                }
            }
        }
    }
}

TEST(KnownStreams, CutOrOverlongEntriesAreTruncated) {
    const auto packed = hex(kKnownStreams[0].packed);
    // The whole stream has 84 bytes, so these cuts drop 12 and 4 bytes, always whole 32-bit words.
    // A cut inside a word would be padded with zeros first.
    for (std::size_t keep : {72u, 80u}) {
        const std::vector<std::uint8_t> cut(packed.begin(),
                                            packed.begin() + static_cast<long>(keep));
        const auto r = decode(1, cut, 21);
        EXPECT_EQ(r.status, CodecStatus::Truncated) << keep;
        EXPECT_TRUE(r.out.empty()) << keep;  // the last block is held back too
    }
    EXPECT_EQ(decode(1, packed, 1000).status, CodecStatus::Truncated);
    // A size that lies by far stops soon after the data ends, without
    // handing out what zeros past the end decode to.
    const auto lying = decode(1, packed, std::uint64_t{1} << 40);
    EXPECT_EQ(lying.status, CodecStatus::Truncated);
    EXPECT_TRUE(lying.out.empty());
    // Stopping early is fine: the rest of the stream is ignored.
    const auto first = decode(1, packed, 5);
    EXPECT_EQ(first.status, CodecStatus::Ok);
    EXPECT_EQ(first.out, bytes("abcde"));
}

// A stream of one block holding the given symbols, written by `body`.
template <class F>
std::vector<std::uint8_t> oneBlock(unsigned count, F body) {
    LzWriter w;
    w.block(count);
    body(w);
    return w.bytes();
}

std::string asString(const std::vector<std::uint8_t>& v) { return {v.begin(), v.end()}; }

TEST(Lz77, MatchesLengthsAndDistanceHistory) {
    std::string alternating = "ab";
    for (int i = 0; i < 257; ++i) alternating += (i % 2 ? 'b' : 'a');
    // Raw distances 2 and 3 make the history 3,2,0,0; repeat k=2 takes raw 0
    // (length L + 3) and leaves 0,3,2,0; repeat k=1 then takes raw 3.
    std::string moved = "abcdefgh";
    // Works byte by byte on the growing string, so a copy longer than its distance repeats bytes
    // it has just added. The four calls below mirror the four copies of the "move to front" case:
    // distances 3, 4, 1 and 4, with lengths 2, 2, 3 and 2.
    auto copy = [&moved](std::size_t dist, std::size_t len) {
        for (std::size_t i = 0; i < len; ++i) moved += moved[moved.size() - dist];
    };
    copy(3, 2);
    copy(4, 2);
    copy(1, 3);
    copy(4, 2);

    struct Case {
        const char* name;
        std::vector<std::uint8_t> packed;
        std::string expected;
    };
    const Case cases[] = {
        {"repeat from an empty history is distance 1",
         oneBlock(2,
                  [](LzWriter& w) {
                      w.literal('x');
                      // The history starts as zeros, so slot 0 means raw distance 0, one byte
                      // back. The length is 3 + 2 = 5, which with the literal makes six.
                      w.repeat(0, 3);
                  }),
         "xxxxxx"},
        {"overlapping copy of 257 bytes",
         oneBlock(3,
                  [](LzWriter& w) {
                      w.literal('a');
                      w.literal('b');
                      // Raw distance 1 goes two bytes back, and L = 255 gives 257 bytes, so all
                      // but the first two come from bytes this same copy has written.
                      w.match(1, 255);
                  }),
         alternating},
        {"move to front",
         oneBlock(12,
                  [](LzWriter& w) {
                      w.literals(bytes("abcdefgh"));
                      w.match(2, 0);
                      w.match(3, 0);
                      w.repeat(2, 0);
                      w.repeat(1, 0);
                  }),
         moved},
    };
    for (const auto& c : cases) {
        const auto r = decode(1, c.packed, c.expected.size());
        ASSERT_EQ(r.status, CodecStatus::Ok) << c.name;
        EXPECT_EQ(asString(r.out), c.expected) << c.name;
    }
}

TEST(Lz77, LengthOffsetGrowsWithTheDistance) {
    // Raw distances 255/256 and 8191/8192 are the edges of L+2, L+3, L+4.
    const std::uint32_t raws[] = {255, 256, 8191, 8192};
    // With L = 1 the lengths come out as 3, 4, 4 and 5. An edge off by one would make the copy too
    // long or too short for the entry.
    const unsigned extra[] = {2, 3, 3, 4};
    for (int i = 0; i < 4; ++i) {
        std::vector<std::uint8_t> history(9000);
        for (std::size_t k = 0; k < history.size(); ++k)
            history[k] = static_cast<std::uint8_t>(k * 7 + k / 251);
        unace::Decoder d;
        // The history goes in without decoding, which lets the entry itself consist of a single
        // match.
        d.appendHistory(history.data(), history.size());
        const auto packed = oneBlock(1, [&](LzWriter& w) { w.match(raws[i], 1); });
        const unsigned len = 1 + extra[i];
        const auto r = decode(d, 1, packed, len);
        ASSERT_EQ(r.status, CodecStatus::Ok) << raws[i];
        // The copy starts raw + 1 bytes before the end of the history. That distance is longer
        // than any of the lengths used, so source and output do not overlap.
        const std::vector<std::uint8_t> want(history.end() - raws[i] - 1,
                                             history.end() - raws[i] - 1 + len);
        EXPECT_EQ(r.out, want) << raws[i];
    }
}

TEST(Lz77, FarthestDistanceAcrossTheWholeWindow) {
    // "ABC", zeros up to exactly 4 MiB, then a match 4 MiB back: the ring
    // keeps its oldest bytes through every copy.
    const std::uint32_t far = 1u << 22;
    // Counted in bytes: 64 literals + 16320 * 257 = 4194304, exactly 4 MiB. The last match
    // therefore starts at position 0, the oldest byte a 22-bit window can still hold.
    const unsigned repeats = 16319;  // 61 literal zeros + 16320 copies of 257 reach 4 MiB
    const auto packed = [&] {
        LzWriter w;
        w.block(3 + 61 + 1 + repeats + 1);
        w.literals(bytes("ABC"));
        for (int i = 0; i < 61; ++i) w.literal(0);
        w.match(0, 255);
        for (unsigned i = 0; i < repeats; ++i) w.repeat(0, 255);
        w.match(far - 1, 0);  // raw above 8191: length L + 4
        return w.bytes();
    }();
    // The final match has length 0 + 4, so it brings back "ABC" and the zero after it.
    std::vector<std::uint8_t> want(far + 4, 0);
    for (std::size_t k : {0u, 1u, 2u}) want[k] = want[far + k] = static_cast<std::uint8_t>('A' + k);
    const auto r = decode(1, packed, want.size(), 22);
    ASSERT_EQ(r.status, CodecStatus::Ok);
    EXPECT_TRUE(r.out == want);
    // A 2 MiB window cannot reach 4 MiB back.
    EXPECT_EQ(decode(1, packed, want.size(), 21).status, CodecStatus::Corrupt);
}

TEST(Lz77, BadStreamsEndInTheRightStatus) {
    struct Case {
        const char* name;
        int type;
        unsigned dictBits;
        std::vector<std::uint8_t> packed;
        std::uint64_t size;
        CodecStatus status;
    };
    codectest::BitWriter overfull;
    // Three codes of one bit cannot exist together: two already use up the code space. The table
    // must be refused before a symbol is read.
    codectest::putTable(overfull, {1, 1, 1});
    // Corrupt stands for data that breaks the format, Truncated for data that runs out, and
    // Unsupported for parameters the decoder does not take. Dictionaries of 10 and 22 bits decode
    // in other tests, so 9 and 23 lie just outside the range.
    const Case cases[] = {
        {"over-full table", 1, 15, overfull.bytes(), 10, CodecStatus::Corrupt},
        {"distance beyond the history", 1, 15,
         oneBlock(2,
                  [](LzWriter& w) {
                      w.literal('a');
                      // Raw distance 1 needs two earlier bytes and only one exists. The size of 3
                      // fits the copy, so the distance alone is at fault.
                      w.match(1, 0);
                  }),
         3, CodecStatus::Corrupt},
        {"match beyond the entry", 1, 15,
         oneBlock(2,
                  [](LzWriter& w) {
                      w.literal('a');
                      // The length is 5 + 2 = 7, but only three bytes of the entry remain after
                      // the literal. The copy is refused, not cut short.
                      w.match(0, 5);
                  }),
         4, CodecStatus::Corrupt},
        {"typecode in type 1", 1, 15,
         oneBlock(2,
                  [](LzWriter& w) {
                      // ShortCodesPairsAndTablesUsedAgain writes the same record in type 2 and
                      // decodes it, so it is the entry type that makes it an error here.
                      w.record(0);
                      w.literal('a');
                  }),
         1, CodecStatus::Corrupt},
        {"symbol 284", 2, 15, oneBlock(1, [](LzWriter& w) { w.symbol(284); }), 1,
         CodecStatus::Corrupt},
        {"mode 8", 2, 15,
         oneBlock(2,
                  [](LzWriter& w) {
                      w.record(8);
                      w.literal('a');
                  }),
         1, CodecStatus::Corrupt},
        {"empty block", 1, 15, oneBlock(0, [](LzWriter& w) { w.literal('a'); }), 1,
         CodecStatus::Corrupt},
        {"stream ends inside", 1, 15, oneBlock(20, [](LzWriter& w) { w.literal('a'); }), 20,
         CodecStatus::Truncated},
        {"nothing at all", 2, 15, {}, 1, CodecStatus::Truncated},
        {"dictionary code 13", 1, 23, oneBlock(1, [](LzWriter& w) { w.literal('a'); }), 1,
         CodecStatus::Unsupported},
        {"dictionary below 1 KiB", 1, 9, oneBlock(1, [](LzWriter& w) { w.literal('a'); }), 1,
         CodecStatus::Unsupported},
        {"compression type 3", 3, 15, oneBlock(1, [](LzWriter& w) { w.literal('a'); }), 1,
         CodecStatus::Unsupported},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decode(c.type, c.packed, c.size, c.dictBits).status, c.status) << c.name;
}

TEST(Lz77, SinkAndSourceFailuresPassThrough) {
    const auto packed = hex(kKnownStreams[0].packed);
    {
        unace::Decoder d;
        d.setFlushSize(4);
        codectest::ChunkSource src(packed);
        codectest::VectorSink sink;
        sink.stopAfter = 2;
        EXPECT_EQ(d.decodeEntry(1, 10, 21, src, sink), CodecStatus::Stopped);
        // Two accepted blocks of 4 bytes; the 21-byte entry is left unfinished once the sink
        // declines.
        EXPECT_EQ(sink.data.size(), 8u);
    }
    {
        unace::Decoder d;
        codectest::ChunkSource src(packed, 16);
        src.failAt = 48;
        codectest::VectorSink sink;
        EXPECT_EQ(d.decodeEntry(1, 10, 21, src, sink), CodecStatus::ReadError);
    }
    {
        unace::Decoder d;
        codectest::ChunkSource src(packed);
        codectest::VectorSink sink;
        // An entry of size 0 succeeds without output even though the source has data to give.
        EXPECT_EQ(d.decodeEntry(1, 10, 0, src, sink), CodecStatus::Ok);
        EXPECT_TRUE(sink.data.empty());
    }
}

TEST(SolidHistory, CarriesAcrossEntriesUntilReset) {
    const auto first = oneBlock(5, [](LzWriter& w) { w.literals(bytes("hello")); });
    const auto second = oneBlock(1, [](LzWriter& w) { w.match(4, 3); });  // 5 back, 5 bytes
    // Repeat slot 0 must mean one byte back here, giving "zzz". If raw distance 4 from the entry
    // before had survived, the copy would go five back into "hello" and give "zel".
    const auto repeat = oneBlock(2, [](LzWriter& w) {
        w.literal('z');
        w.repeat(0, 0);
    });

    unace::Decoder d;
    ASSERT_EQ(decode(d, 1, first, 5).status, CodecStatus::Ok);
    // This entry is of type 2 and the one before of type 1: both kinds share one window.
    auto r = decode(d, 2, second, 5);
    ASSERT_EQ(r.status, CodecStatus::Ok);
    EXPECT_EQ(r.out, bytes("hello"));
    // The distance history starts over in every entry.
    r = decode(d, 1, repeat, 3);
    ASSERT_EQ(r.status, CodecStatus::Ok);
    EXPECT_EQ(r.out, bytes("zzz"));

    // Appended bytes count as the newest history, so five back is now the start of "world". The
    // temporary vector ends with this statement, so the later decode relies on the window having
    // its own copy.
    d.appendHistory(bytes("world").data(), 5);
    r = decode(d, 1, second, 5);
    ASSERT_EQ(r.status, CodecStatus::Ok);
    EXPECT_EQ(r.out, bytes("world"));

    d.resetHistory();
    // With the window empty, the same match that worked twice has nothing to copy from.
    EXPECT_EQ(decode(d, 1, second, 5).status, CodecStatus::Corrupt);
}

TEST(SolidHistory, GrowingTheWindowKeepsTheHistory) {
    // 700 KiB under a 1 KiB dictionary, then an entry with 4 MiB reaching
    // back to the start of it.
    const std::uint32_t n = 700u << 10;
    std::vector<std::uint8_t> data(n);
    for (std::uint32_t i = 0; i < n; ++i)
        data[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 24);
    unace::Decoder d;
    const auto stored = oneBlock(1, [](LzWriter& w) { w.literal('q'); });
    // This entry sets the window up for the smallest dictionary before the large history arrives.
    ASSERT_EQ(decode(d, 1, stored, 1, 10).status, CodecStatus::Ok);
    d.appendHistory(data.data(), data.size());
    // Goes back exactly n bytes, to the first appended one and not to the 'q' before it. The raw
    // distance is above 8191, so the length is 6 + 4 = 10.
    const auto far = oneBlock(1, [&](LzWriter& w) { w.match(n - 1, 6); });
    const auto r = decode(d, 1, far, 10, 22);
    ASSERT_EQ(r.status, CodecStatus::Ok);
    EXPECT_EQ(r.out, std::vector<std::uint8_t>(data.begin(), data.begin() + 10));
}

// Short codes: literals 'a' and 'b' take 2 bits, so two of them fit the
// 4-bit index of the widest code and decode as a pair; 'c' takes 3, the
// matches and TYPECODE 4. Blocks of random symbols under these codes, some
// long enough for pairs, some of a single symbol, the same widths sent
// again (a table used again) and other widths in between, decode like a
// byte-by-byte model of the format at every chunking of the input.
TEST(Lz77, ShortCodesPairsAndTablesUsedAgain) {
    // Symbols left at width 0 have no code and cannot be written. The widths fill the code space
    // exactly: 2/4 for 'a' and 'b', 1/8 for 'c' and 6/16 for the six symbols of width 4.
    std::vector<std::uint8_t> mainWidths(unace::kMainSymbols, 0);
    for (unsigned s : {unsigned{'a'}, unsigned{'b'}}) mainWidths[s] = 2;
    mainWidths['c'] = 3;
    for (unsigned s : {256u, 260u, 261u, 262u, unsigned{'x'}, unace::kSymTypeCode})
        mainWidths[s] = 4;
    const std::vector<std::uint8_t> lengthWidths = {2, 2, 2, 2};
    const std::vector<std::uint8_t> otherWidths(unace::kMainSymbols, 9);

    std::uint32_t seed = 12345;
    // A fixed seed makes the blocks the same in each run. The result is taken from the upper half
    // of the state, because the low bits of such a generator repeat after short periods.
    auto rnd = [&seed](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    std::string expected;
    // The model's own distance history, newest first, starting as zeros like the decoder's. Only
    // new matches push into it; repeating slot 0 leaves the order as it is.
    std::uint32_t hist[4] = {0, 0, 0, 0};
    auto copy = [&](std::uint32_t raw, unsigned len) {
        for (unsigned i = 0; i < len; ++i) expected += expected[expected.size() - raw - 1];
    };
    auto push = [&hist](std::uint32_t raw) {
        for (int k = 3; k > 0; --k) hist[k] = hist[k - 1];
        hist[0] = raw;
    };
    // One block of n random symbols, written with writer w.
    auto block = [&](LzWriter& w, unsigned n, bool records) {
        w.block(n);
        for (unsigned i = 0; i < n; ++i) {
            // The first four bytes are literals, so raw distance 3, four bytes back, has a source
            // from then on. Records come up only when asked for, since type 1 rejects them.
            const unsigned pick = expected.size() < 4 ? rnd(3) : rnd(records ? 9 : 8);
            const unsigned l = rnd(4);
            if (pick < 3) {
                const char c = "abc"[pick];
                w.literal(static_cast<std::uint8_t>(c));
                expected += c;
            } else if (pick == 3) {
                w.literal('x');
                expected += 'x';
            } else if (pick <= 6) {
                // Raw distances stay between 0 and 3, so each length is l + 2 and the larger
                // offsets do not come into play.
                const std::uint32_t raw = pick == 4 ? 0 : pick == 5 ? 1 : 2 + rnd(2);
                w.match(raw, l);
                push(raw);
                copy(raw, l + 2);
            } else if (pick == 7) {
                w.repeat(0, l);
                copy(hist[0], l + 2);
            } else {
                // The record counts as one of the block's n symbols but adds nothing to the
                // expected text.
                w.record(0);
            }
        }
    };
    for (int type : {1, 2}) {
        SCOPED_TRACE(type);
        // Each type is an entry of its own, decoded from an empty window, so the model starts over
        // too. The seed runs on, which gives type 2 other symbols.
        expected.clear();
        std::fill(hist, hist + 4, 0);
        LzWriter shortCodes(mainWidths, lengthWidths);
        block(shortCodes, 6000, type == 2);
        block(shortCodes, 1, type == 2);
        block(shortCodes, 5000, type == 2);
        // Other widths in between, then the short ones once more.
        LzWriter other(otherWidths, std::vector<std::uint8_t>(unace::kLengthSymbols, 8));
        // The two writers differ in their codes but must fill one stream. Handing the bits over,
        // and back again after the block, continues at the exact bit position, which need not be a
        // byte boundary.
        other.bits = shortCodes.bits;
        block(other, 300, false);
        shortCodes.bits = other.bits;
        block(shortCodes, 4500, type == 2);
        shortCodes.literal('a');  // past the last block: never read
        const auto packed = shortCodes.bytes();
        for (std::size_t step : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, SIZE_MAX}) {
            unace::Decoder d;
            const auto r = codectest::decode(d, type, packed, expected.size(), 15, step);
            ASSERT_EQ(r.status, CodecStatus::Ok) << step;
            EXPECT_EQ(asString(r.out), expected) << step;
        }
    }
}

// Decoded straight into memory of exactly the entry's size: the steps of
// the fast gear that write the most (two literal pairs and the longest
// match, at a far distance) up to the last byte, then the same after
// literals of every count, give what the window gives and write nothing
// past the entry. A type-2 entry, and an entry that continues a chain, go
// through the window.
TEST(Decoder, WholeMemoryWithoutSlack) {
    std::vector<std::uint8_t> mainWidths(unace::kMainSymbols, 0);
    for (unsigned s : {unsigned{'a'}, unsigned{'b'}}) mainWidths[s] = 2;
    mainWidths['c'] = 3;
    const unsigned far = unace::kSymNewDistance + 14;  // raw 8192..16383: length + 4
    for (unsigned s : {256u, 260u, 261u, far, unsigned{'x'}, unace::kSymTypeCode})
        mainWidths[s] = 4;
    std::vector<std::uint8_t> lengthWidths(unace::kLengthSymbols, 0);
    lengthWidths[0] = lengthWidths[unace::kLengthSymbols - 1] = 1;
    constexpr unsigned kPrefix = 8400;
    for (unsigned tail = 0; tail < 4; ++tail) {
        for (unsigned groups : {9u, 40u}) {
            SCOPED_TRACE(std::to_string(tail) + " " + std::to_string(groups));
            LzWriter w(mainWidths, lengthWidths);
            // The block goes on past the entry, as in a solid chain, so
            // that neither its count nor the input stops the fast gear
            // before the end of the entry.
            w.block(kPrefix + 5 * groups + tail + 2000);
            std::uint32_t v = 7;
            for (unsigned i = 0; i < kPrefix; ++i) {
                v = v * 1664525u + 1013904223u;
                w.literal(v >> 31 ? 'a' : 'b');
            }
            for (unsigned g = 0; g < groups; ++g) {
                w.literals(bytes("abab"));
                w.match(8200, unace::kLengthSymbols - 1);
            }
            for (unsigned i = 0; i < tail; ++i) w.literal('c');
            auto packed = w.bytes();
            packed.resize(packed.size() + 4096, 0);
            const std::uint64_t size = kPrefix + groups * (4 + unace::kMaxMatch) + tail;
            for (int type : {1, 2}) {
                SCOPED_TRACE(type);
                unace::Decoder window;
                const auto expected = decode(window, type, packed, size);
                ASSERT_EQ(expected.status, CodecStatus::Ok);
                unace::Decoder d;
                codectest::ChunkSource src(packed);
                codectest::WholeSink sink;
                ASSERT_EQ(d.decodeEntry(type, 15, size, src, sink), CodecStatus::Ok);
                EXPECT_EQ(sink.data, expected.out);
                EXPECT_TRUE(sink.guardIntact());
                EXPECT_EQ(sink.inPlace > 0, type == 1);
                // The next entry of the chain reaches back into this one.
                const auto back = oneBlock(1, [](LzWriter& l) { l.match(99, 0); });
                codectest::WholeSink next;
                codectest::ChunkSource nextSrc(back);
                ASSERT_EQ(d.decodeEntry(1, 15, 2, nextSrc, next), CodecStatus::Ok);
                EXPECT_EQ(next.data, std::vector<std::uint8_t>(expected.out.end() - 100,
                                                               expected.out.end() - 98));
                EXPECT_EQ(next.inPlace, 0u);
            }
        }
    }
}

// A sink that throws while the entry is decoded into its memory (the
// reader catches what a call throws and goes on with the same decoder):
// the decoder is back in its own window, and the next entry writes
// nothing into that memory.
TEST(Decoder, WholeMemoryLetGoWhenTheSinkThrows) {
    struct ThrowingSink : codectest::WholeSink {
        unace::CodecStatus write(const std::uint8_t*, std::size_t) override {
            throw std::bad_alloc();
        }
    };
    const auto packed = oneBlock(2, [](LzWriter& w) {
        w.literal('q');
        w.match(0, 20);  // 22 more of it
    });
    unace::Decoder d;
    ThrowingSink thrower;
    codectest::ChunkSource src(packed);
    EXPECT_THROW(d.decodeEntry(1, 15, 23, src, thrower), std::bad_alloc);
    ASSERT_GE(thrower.memory.size(), 23u);
    const std::vector<std::uint8_t> was = thrower.memory;
    d.resetHistory();
    const auto other = oneBlock(2, [](LzWriter& w) {
        w.literal('z');
        w.match(0, 20);
    });
    const auto r = decode(d, 1, other, 23);
    ASSERT_EQ(r.status, CodecStatus::Ok);
    EXPECT_EQ(asString(r.out), std::string(23, 'z'));
    EXPECT_EQ(thrower.memory, was);
}

TEST(Decoder, OutputArrivesInBlocksOfTheFlushSize) {
    // 600 KiB of one repeated byte: blocks of exactly the flush size but the
    // last, the default being 256 KiB.
    const auto packed = oneBlock(2400, [](LzWriter& w) {
        w.literal('r');
        // Slot 0 of the fresh history is one byte back, so each repeat adds 257 more copies of
        // 'r'. The total is 1 + 2399 * 257 = 616544 bytes.
        for (int i = 0; i < 2399; ++i) w.repeat(0, 255);
    });
    const std::uint64_t size = 1 + 2399ull * 257;
    // Zero means that setFlushSize is not called and the default stays in force.
    for (std::size_t flush : {std::size_t{0}, std::size_t{4096}, std::size_t{100000}}) {
        unace::Decoder d;
        if (flush) d.setFlushSize(flush);
        const std::size_t expectBlock = flush ? flush : std::size_t{256} << 10;
        EXPECT_EQ(d.flushSize(), expectBlock);
        codectest::ChunkSource src(packed);
        codectest::VectorSink sink;
        ASSERT_EQ(d.decodeEntry(1, 16, size, src, sink), CodecStatus::Ok);
        EXPECT_EQ(sink.data, std::vector<std::uint8_t>(size, 'r'));
        // Equality, not just a limit: at least one block must be filled completely.
        EXPECT_EQ(sink.largest, expectBlock);
        // With the default size, 616544 / 262144 gives 2, so at most 5 calls are allowed. The
        // bound catches output that trickles out in small pieces while leaving room for a last
        // partial block.
        EXPECT_LE(sink.calls, size / expectBlock + 3);
    }
}

}  // namespace
