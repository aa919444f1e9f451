// Type-2 sub-modes on streams made by the test writer; expectations worked
// out by hand from the format's rules.
#include "codec.h"
#include "exe.h"

#include "stream_writer.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using codectest::BitWriter;
using codectest::Code;
using codectest::hex;
using codectest::LzWriter;
using unace::CodecStatus;

codectest::Decoded decode2(const std::vector<std::uint8_t>& packed, std::uint64_t size,
                           std::size_t flush = 256 << 10) {
    unace::Decoder d;
    d.setFlushSize(flush);
    return codectest::decode(d, 2, packed, size);
}

struct ModeCase {
    const char* name;
    std::vector<std::uint8_t> packed;
    std::vector<std::uint8_t> expected;  // empty: the status below
    CodecStatus status = CodecStatus::Ok;
    std::uint64_t size = 0;  // 0: expected.size()
};

// Every case decodes the same at any flush size (EXE and DELTA cut their
// output differently then).
void runCases(const std::vector<ModeCase>& cases) {
    for (const auto& c : cases) {
        const std::uint64_t size = c.size ? c.size : c.expected.size();
        for (std::size_t flush : {std::size_t{1}, std::size_t{3}, std::size_t{256} << 10}) {
            const auto r = decode2(c.packed, size, flush);
            EXPECT_EQ(r.status, c.status) << c.name << " flush " << flush;
            if (c.status == CodecStatus::Ok) {
                EXPECT_EQ(r.out, c.expected) << c.name << " flush " << flush;
            }
        }
    }
}

template <class F>
std::vector<std::uint8_t> lz(unsigned count, F body) {
    LzWriter w;
    w.block(count);
    body(w);
    return w.bytes();
}

TEST(ExeMode, HeldBytesFollowTheNextRun) {
    const auto head = hex("90 90 E8 01 00");  // the E8 lacks four bytes before the record
    runCases({
        {"re-examined with 16-bit calls",
         lz(10,
            [&](LzWriter& w) {
                w.record(2, 1);
                w.literals(head);
                w.record(2, 0);
                w.literals({0, 0});
            }),
         hex("90 90 E8 FF FF 00 00")},
        {"re-examined with 32-bit calls",
         lz(10,
            [&](LzWriter& w) {
                w.record(2, 1);
                w.literals(head);
                w.record(2, 1);
                w.literals({0, 0});
            }),
         hex("90 90 E8 FF FF FF FF")},
        {"emitted as they are by a plain run",
         lz(10,
            [&](LzWriter& w) {
                w.record(2, 1);
                w.literals(head);
                w.record(0);
                w.literals({0, 0});
            }),
         hex("90 90 E8 01 00 00 00")},
        {"entry end leaves a short operand alone",
         lz(6,
            [](LzWriter& w) {
                w.record(2, 1);
                w.literals(hex("90 E8 10 00 00"));
            }),
         hex("90 E8 10 00 00")},
        {"E9 is always 16-bit",
         lz(9,
            [](LzWriter& w) {
                w.literal(0x55);
                w.record(2, 1);
                w.literals(hex("E9 05 00 90 90 90 90"));
            }),
         hex("55 E9 04 00 90 90 90 90")},
    });
}

TEST(ExeMode, UndoOnALongerBuffer) {
    // 40 bytes at entry offset 100: a 32-bit E8 at 9 whose operand holds E9
    // bytes (not opcodes), an E9 at 30, an E8 at 37 without four bytes after.
    std::vector<std::uint8_t> buf(40, 0x90);
    const std::vector<std::uint8_t> call = {0xE8, 0xE9, 0xE9, 0x00, 0x00};
    std::copy(call.begin(), call.end(), buf.begin() + 9);
    buf[30] = 0xE9;
    buf[31] = 0x34;
    buf[32] = 0x12;
    buf[37] = 0xE8;
    auto want = buf;
    want[10] = 0x7C;  // 0xE9E9 - 109
    want[31] = 0xB2;  // 0x1234 - 130
    want[32] = 0x11;
    EXPECT_EQ(unace::exeUndo(buf.data(), buf.size(), 100, 1), 36u);
    EXPECT_EQ(buf, want);
    EXPECT_EQ(unace::exeHeldFrom(buf.data(), buf.size(), 36), 37u);
}

TEST(ExeMode, OpcodeNearTheEndIsOnlyTakenWithFourBytesAfterIt) {
    // One E8 at every position of buffers of every length around the
    // eight-byte skip; plain bytes before it. Taken only with four bytes
    // after it, else left for the next run, untouched and not scanned past.
    for (std::size_t n = 5; n <= 40; ++n) {
        for (std::size_t p = 0; p < n; ++p) {
            std::vector<std::uint8_t> buf(n, 0x90);
            buf[p] = 0xE8;
            auto want = buf;
            if (p + 4 < n) {
                const std::uint32_t v = 0x90909090u - static_cast<std::uint32_t>(1000 + p);
                for (int k = 0; k < 4; ++k)
                    want[p + 1 + k] = static_cast<std::uint8_t>(v >> (8 * k));
            }
            const std::size_t done = unace::exeUndo(buf.data(), buf.size(), 1000, 1);
            EXPECT_EQ(buf, want) << "length " << n << ", E8 at " << p;
            if (p + 4 >= n) {
                EXPECT_LE(done, p) << "length " << n << ", E8 at " << p;
            }
        }
    }
}

TEST(DeltaMode, BlocksCarryTheSumAndBadBlocksAreCorrupt) {
    const auto sums = hex("01 03 02 04 04 04 04 04");
    runCases({
        {"closed by records",
         lz(11,
            [](LzWriter& w) {
                w.record(1, 2, 4);
                w.literals({1, 1, 1, 1});
                w.record(1, 2, 4);
                w.literals({0, 0, 0, 0});
            }),
         sums},
        {"next block without a record",
         lz(9,
            [](LzWriter& w) {
                w.record(1, 2, 4);
                w.literals({1, 1, 1, 1, 0, 0, 0, 0});
            }),
         sums},
        {"distance does not divide the length",
         lz(9,
            [](LzWriter& w) {
                w.record(1, 3, 8);
                w.literals({1, 1, 1, 1, 1, 1, 1, 1});
            }),
         {},
         CodecStatus::Corrupt,
         8},
        {"record inside the block",
         lz(7,
            [](LzWriter& w) {
                w.record(1, 2, 8);
                w.literals({1, 1, 1, 1});
                w.record(0);
                w.literal(9);
            }),
         {},
         CodecStatus::Corrupt,
         5},
        {"empty block length",
         lz(2,
            [](LzWriter& w) {
                w.record(1, 2, 0);
                w.literal(1);
            }),
         {},
         CodecStatus::Corrupt,
         1},
        {"match across the block end",
         lz(3,
            [](LzWriter& w) {
                w.record(1, 1, 2);
                w.literal(1);
                w.match(0, 1);
            }),
         {},
         CodecStatus::Corrupt,
         4},
        {"block longer than the entry",
         lz(5,
            [](LzWriter& w) {
                w.record(1, 1, 8);
                w.literals({1, 2, 3, 4});
            }),
         {},
         CodecStatus::Corrupt,
         4},
    });
}

// SOUND tables where table t holds only the symbols listed for it, each two
// or three bits wide: reading with the wrong table gives other symbols.
class SoundWriter {
public:
    explicit SoundWriter(std::vector<std::vector<unsigned>> symbols) {
        for (const auto& list : symbols) {
            const std::uint8_t width = list.size() == 1  ? 1
                                       : list.size() > 4 ? 3
                                                         : 2;  // a lone symbol is one bit wide
            codes_.emplace_back(codectest::flatWidths(290, list, width), 10);
        }
    }
    void block(BitWriter& w, unsigned count) const {
        for (const auto& c : codes_) codectest::putTable(w, c.widths());
        w.put(count, 15);
    }
    void put(BitWriter& w, unsigned table, unsigned sym) const { codes_.at(table).put(w, sym); }

private:
    std::vector<Code> codes_;
};

TEST(SoundMode, ChannelPatternsOfTheFourVariants) {
    // Byte i comes from channel CHAN[v][i % 4] with error i + 1 (symbol
    // 32 + 2(i + 1), first model). With all coefficients still zero a
    // channel predicts its last byte, so the output is last + error.
    const unsigned pattern[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 0, 2}, {1, 0, 2, 0}};
    const unsigned channels[4] = {1, 2, 3, 3};
    for (unsigned v = 0; v < 4; ++v) {
        std::vector<std::vector<unsigned>> symbols(3 * channels[v]);
        std::vector<std::uint8_t> expected;
        int last[3] = {0, 0, 0};
        for (unsigned i = 0; i < 4; ++i) {
            const unsigned c = pattern[v][i];
            symbols[3 * c].push_back(32 + 2 * (i + 1));
            last[c] += static_cast<int>(i + 1);
            expected.push_back(static_cast<std::uint8_t>(last[c]));
        }
        for (auto& s : symbols)
            if (s.empty()) s.push_back(100);
        symbols[3 * pattern[v][0]].push_back(288);
        const SoundWriter sound(symbols);

        for (bool record : {false, true}) {
            LzWriter w;
            w.block(1);
            w.record(3 + v);
            sound.block(w.bits, 5);
            for (unsigned i = 0; i < 4; ++i) sound.put(w.bits, 3 * pattern[v][i], 32 + 2 * (i + 1));
            auto want = expected;
            if (record) {  // a record ends the run; LZ77 goes on in a new block
                sound.put(w.bits, 3 * pattern[v][0], 288);
                w.bits.put(0, 8);
                w.block(1);
                w.literal('!');
                want.push_back('!');
            }
            const auto r = decode2(w.bytes(), want.size());
            ASSERT_EQ(r.status, CodecStatus::Ok) << "variant " << v;
            EXPECT_EQ(r.out, want) << "variant " << v << (record ? " with record" : "");
        }
    }
}

TEST(SoundMode, ZeroRunsAndTheValueAfterARun) {
    // Symbol 38: error 3. Symbol 1 in state 0: two zero errors. Then the
    // third model codes the value after the run: 5 is odd, error 253, and
    // the byte is 3 + 253 = 0 (mod 256).
    const SoundWriter sound({{1, 38, 288}, {200}, {5, 7}});
    LzWriter w;
    w.block(1);
    w.record(3);
    sound.block(w.bits, 3);
    sound.put(w.bits, 0, 38);
    sound.put(w.bits, 0, 1);
    sound.put(w.bits, 2, 5);
    const auto r = decode2(w.bytes(), 4);
    ASSERT_EQ(r.status, CodecStatus::Ok);
    EXPECT_EQ(r.out, hex("03 03 03 00"));

    // Symbol 289 is invalid.
    const SoundWriter bad({{289}, {0}, {0}});
    LzWriter b;
    b.block(1);
    b.record(3);
    bad.block(b.bits, 3);
    bad.put(b.bits, 0, 289);
    EXPECT_EQ(decode2(b.bytes(), 4).status, CodecStatus::Corrupt);
}

TEST(PicMode, RowsPlanesAndKinds) {
    // Fresh contexts give k = bitlen(4 / 1) = 3.
    auto pic = [](unsigned width, unsigned planes, auto rows) {
        LzWriter w;
        w.block(1);
        w.record(7);
        codectest::putRice(w.bits, width, 12);
        codectest::putRice(w.bits, planes, 2);
        rows(w.bits);
        return w.bytes();
    };
    const auto twoRows = pic(2, 1, [](BitWriter& b) {
        // Row 1: residual 6 (+3) then 1 (-1, predicted 0 -> 255).
        b.put(1, 1);
        codectest::putRice(b, 6, 3);
        codectest::putRice(b, 1, 3);
        // Row 2 predicts from row 1 (contexts 342 and 288): zero residuals.
        b.put(1, 1);
        codectest::putRice(b, 0, 3);
        codectest::putRice(b, 0, 3);
        b.put(0, 1);  // end of the run: mode record 0
        b.put(0, 8);
    });
    auto kinds = [&](unsigned kind) {
        return pic(2, 2, [kind](BitWriter& b) {
            // Plane 0: residual 200 gives 100. Plane 1 (its own context set,
            // fresh): kind bits, residual 2 gives X = 129 on top of plane 0.
            b.put(1, 1);
            codectest::putRice(b, 200, 3);
            b.put(kind, 2);
            codectest::putRice(b, 2, 3);
        });
    };
    runCases({
        {"rows predicted from the previous row", twoRows, hex("03 FF 03 FF")},
        {"kind 0", kinds(0), hex("64 01")},
        {"kind 1 adds the previous plane", kinds(1), hex("64 65")},
        {"kind 2 adds 11/16 of it", kinds(2), hex("64 45")},
        {"kind 3", kinds(3), {}, CodecStatus::Corrupt, 2},
        {"width 0", pic(0, 1, [](BitWriter& b) { b.put(1, 1); }), {}, CodecStatus::Corrupt, 2},
        {"planes 0", pic(2, 0, [](BitWriter& b) { b.put(1, 1); }), {}, CodecStatus::Corrupt, 2},
        {"residual above 255",
         pic(1, 1,
             [](BitWriter& b) {
                 b.put(1, 1);
                 codectest::putRice(b, 256, 3);
             }),
         {},
         CodecStatus::Corrupt,
         1},
    });
}

}  // namespace
