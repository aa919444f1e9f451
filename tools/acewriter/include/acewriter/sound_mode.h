// sound_mode.h - the SOUND modes: per-channel adaptive prediction, the
// errors Huffman coded with zero runs.
//
// Byte i of a run belongs to channel CHAN[v][i mod 4] (v = mode - 3):
// SOUND_8 0000, SOUND_16 0101, SOUND_32A 0102, SOUND_32B 1020. Each channel
// predicts from its own history exactly as the reader does; the writer
// codes the difference between byte and prediction. A block is 3 tables a
// channel (models 0, 1 and 2; widths up to 10) and a 15-bit symbol count.
// Symbols: 0..31 a run of 1..32 zero errors, 32..287 an error, 288 the
// mode record of the next run; after a zero run model 2 codes the next
// error directly as 0..255.
#pragma once

#include "acewriter/bit_writer.h"
#include "acewriter/lz77_encoder.h"

#include <cstddef>
#include <cstdint>

namespace acewriter {

// Writes one SOUND run (mode 3..6) of n bytes; `next` is the record that
// ends it (nullptr at the end of the entry).
void encodeSound(BitWriter& bits, const std::uint8_t* data, std::size_t n, unsigned mode,
                 const ModeRecord* next);

}  // namespace acewriter
