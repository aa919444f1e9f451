// huffman.h - code tables as an ACE reader rebuilds them.
//
// ACE codes are not canonical. The reader sorts the transmitted widths with
// one particular quicksort (equal widths end up in an order that is neither
// ascending nor descending by symbol) and hands out codes shortest first in
// that order. The writer takes its codes from the reader's own table
// builder, so both sides agree on every code.
//
// A table goes out as: count-1 (9 bits), lower (4), upper (4), the widths of
// the width alphabet 0..upper (3 bits each), then the width list coded with
// that small table, as differences modulo `upper` with `upper` itself
// standing for a run of 4..19 zero differences.
#pragma once

#include "acewriter/bit_writer.h"

#include <cstdint>
#include <vector>

namespace acewriter {

// Code widths for symbol frequencies, none above maxWidth. Unused symbols
// get 0; a lone used symbol gets width 1, as the reader requires.
std::vector<std::uint8_t> codeWidths(const std::vector<std::uint32_t>& freq, unsigned maxWidth);

struct CodeBook {
    std::vector<std::uint8_t> width;  // per symbol; 0 = no code
    std::vector<std::uint16_t> code;  // the code, width[s] bits, highest first

    void put(BitWriter& bits, unsigned sym) const { bits.put(code[sym], width[sym]); }
};

// Codes for `widths` (the transmitted list, i.e. without padding beyond the
// count that goes into the stream) in the reader's order. Throws Error for
// widths that are no code the reader accepts.
CodeBook assignCodes(const std::vector<std::uint8_t>& widths, unsigned maxWidth);

// Writes the table for `widths` (one per symbol of the alphabet; trailing
// zeros are not sent) and returns the codes to use with it.
CodeBook writeTable(BitWriter& bits, const std::vector<std::uint8_t>& widths, unsigned maxWidth);

// Frequencies to widths to a written table, in one go.
CodeBook writeTableFor(BitWriter& bits, const std::vector<std::uint32_t>& freq, unsigned maxWidth);

}  // namespace acewriter
