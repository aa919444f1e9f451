// sound.h - modes 3..6 of type 2: audio samples predicted per channel by an
// adaptive linear filter, the prediction errors Huffman coded with zero runs.
#pragma once

#include "huffman.h"
#include "lz77.h"

#include <cstdint>

namespace unace {

class Sound {
public:
    // Resets every channel and the tables for mode 3 (8-bit, one channel),
    // 4 (16-bit, two), 5 or 6 (32-bit, three with different byte patterns).
    void start(unsigned mode);
    // A mode record began a new run: the byte pattern starts over.
    void startRun() { index_ = 0; }

    // Decodes bytes into the window until its total reaches `limit` or a mode
    // record has been read (into `rec`, setting `gotRecord`).
    CodecStatus run(BitReader& bits, Window& win, std::uint64_t limit, ModeRecord& rec,
                    bool& gotRecord);

private:
    struct Channel {
        int state, code, adaptCount, adaptUse;
        int last, lastDelta;
        std::uint32_t byteCount;
        int pdc[2], lastPdc[2];
        int difCount[4], coef[4];
        int dif[9];
    };
    static constexpr unsigned kRecord = 0x100;  // next() result for a mode record

    CodecStatus readBlock(BitReader& bits);
    CodecStatus symbol(BitReader& bits, unsigned table, unsigned& sym);
    CodecStatus next(BitReader& bits, Channel& ch, unsigned c, unsigned& err, ModeRecord& rec);
    static void adapt(Channel& ch, int predicted, int x);

    unsigned variant_ = 0;
    unsigned channels_ = 1;
    std::uint32_t left_ = 0;
    std::uint32_t index_ = 0;
    Channel ch_[3];
    HuffmanTable<kSoundCodeWidth> tables_[9];
};

}  // namespace unace
