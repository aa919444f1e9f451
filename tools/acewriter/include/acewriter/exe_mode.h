// exe_mode.h - the EXE filter: x86 CALL/JMP operands made absolute.
//
// Scanning from the start of a run, an E8 (CALL) with 32-bit operands
// (param != 0) or E9 (JMP, always 16-bit; E8 too when param == 0) gets the
// entry offset of its opcode added to the operand, and the scan skips the
// operand. The last four bytes of a run are never opcodes. The reader
// subtracts the same offsets.
#pragma once

#include <cstddef>
#include <cstdint>

namespace acewriter {

// Transforms buf[0, n) in place; base is the entry offset of buf[0].
void exeForward(std::uint8_t* buf, std::size_t n, std::uint64_t base, std::uint8_t param);

}  // namespace acewriter
