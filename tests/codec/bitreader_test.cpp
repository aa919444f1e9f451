/*
 * Checks that the bit reader turns a byte source into 32-bit little-endian words and hands out
 * their bits from the highest down. Each test wraps fixed bytes in a source, gives the reader a
 * small buffer with kSlack spare bytes, and compares successive reads with values worked out by
 * hand. The reads share one position, so their order matters.
 */
#include "bitreader.h"

#include "test_support.h"

#include <gtest/gtest.h>

namespace {

using codectest::hex;
using unace::BitReader;
using unace::MemorySource;

TEST(BitReader, WordsAreLittleEndianReadFromTheTop) {
    const auto data = hex("01 02 03 04 05 06 07 08");
    MemorySource src(data.data(), data.size());
    std::uint8_t buf[16 + BitReader::kSlack];
    BitReader bits(src, buf, 16);
    // The first word is 0x04030201: its top 9 bits are 000001000, and 9 + 4 + 4 + 15 uses up all
    // 32.
    EXPECT_EQ(bits.read(9), 0x008u);
    EXPECT_EQ(bits.read(4), 0x0u);
    EXPECT_EQ(bits.read(4), 0x6u);
    EXPECT_EQ(bits.read(15), 0x201u);
    EXPECT_EQ(bits.read(32), 0x08070605u);
    // Taking exactly the last bit does not yet count as past the end.
    EXPECT_FALSE(bits.pastEnd());
}

TEST(BitReader, SameBitsWhateverTheSourceHandsOut) {
    // Pieces of odd sizes must join into the same words, whether the
    // source reads them into the reader's buffer or lends its own.
    const auto data = hex("11 22 33 44 55 66 77 88 99 AA BB CC DD EE F0 0F 12 34 56 78");
    for (bool lend : {false, true}) {
        for (std::size_t step : {1u, 2u, 3u, 5u, 7u, 9u, 64u}) {
            codectest::ChunkSource src(data, step);
            src.lend = lend;
            // Eight bytes hold two of the five words, so a reader filling its own buffer must
            // refill it midway.
            std::uint8_t buf[8 + BitReader::kSlack];
            BitReader bits(src, buf, 8);
            EXPECT_EQ(bits.read(32), 0x44332211u) << step << lend;
            // The second word, 0x88776655, splits into 12 and 20 bits.
            EXPECT_EQ(bits.read(12), 0x887u) << step << lend;
            EXPECT_EQ(bits.read(20), 0x76655u) << step << lend;
            EXPECT_EQ(bits.read(32), 0xCCBBAA99u) << step << lend;
            EXPECT_EQ(bits.read(32), 0x0FF0EEDDu) << step << lend;
            EXPECT_EQ(bits.read(32), 0x78563412u) << step << lend;
            EXPECT_FALSE(bits.pastEnd()) << step << lend;
            EXPECT_EQ(bits.read(32), 0u) << step << lend;
            EXPECT_TRUE(bits.pastEnd()) << step << lend;
        }
    }
}

TEST(BitReader, EndOfDataPadsTheWordThenCountsOverrun) {
    const auto data = hex("AB CD EF");  // one word, completed with a zero byte
    MemorySource src(data.data(), data.size());
    std::uint8_t buf[8 + BitReader::kSlack];
    BitReader bits(src, buf, 8);
    EXPECT_EQ(bits.read(32), 0x00EFCDABu);
    EXPECT_FALSE(bits.pastEnd());
    EXPECT_EQ(bits.read(11), 0u);  // peeking and reading zeros
    EXPECT_TRUE(bits.pastEnd());
    // Few zero bits past the end are tolerated; the three further words below cross the limit.
    EXPECT_FALSE(bits.overrun());
    for (int i = 0; i < 3; ++i) bits.read(32);
    EXPECT_TRUE(bits.overrun());
    // An overrun turns the caller's Corrupt into Truncated.
    EXPECT_EQ(bits.failure(unace::CodecStatus::Corrupt), unace::CodecStatus::Truncated);
}

TEST(BitReader, SourceFailureIsReported) {
    codectest::ChunkSource src(hex("01 02 03 04 05 06 07 08"), 4);
    // The first word arrives whole before the source fails.
    src.failAt = 4;
    std::uint8_t buf[8 + BitReader::kSlack];
    BitReader bits(src, buf, 8);
    EXPECT_EQ(bits.read(32), 0x04030201u);
    bits.read(32);
    EXPECT_EQ(bits.status(), unace::CodecStatus::ReadError);
    EXPECT_EQ(bits.failure(unace::CodecStatus::Corrupt), unace::CodecStatus::ReadError);
}

}  // namespace
