// exe.h - mode 2 of type 2: x86 CALL/JMP targets stored relative to their
// position, undone on the LZ77 output.
#pragma once

#include <cstddef>
#include <cstdint>

namespace unace {

// Undoes the transform over buf[0..n) in place; buf[0] is at entry offset
// `base`. An E9 opcode is followed by a 16-bit operand, an E8 by a 16-bit
// one when exeParam is 0 and a 32-bit one otherwise; an opcode is only
// taken with four bytes after it. Returns the index of the first byte the
// scan did not reach: everything before it is final, the rest (at most four
// bytes) must be scanned again once more bytes follow.
std::size_t exeUndo(std::uint8_t* buf, std::size_t n, std::uint64_t base, unsigned exeParam);

// Where a run that ends in a mode record splits its tail: the first E8 or E9
// at or after `from` (n if none). Bytes from there on wait for the next run.
std::size_t exeHeldFrom(const std::uint8_t* buf, std::size_t n, std::size_t from);

}  // namespace unace
