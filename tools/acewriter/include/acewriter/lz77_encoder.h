// lz77_encoder.h - LZ77 symbols, blocks and the parse that produces them.
//
// Main alphabet: 0..255 literals, 256..259 repeat one of the last four
// distances (move to front), 260..282 a new distance of n = sym-260 bits
// (n-1 extra bits follow the symbol), 283 a mode record (type 2 only).
// A match is followed by its length symbol. A block is the main table, the
// length table, a 15-bit symbol count and that many main symbols.
#pragma once

#include "acewriter/bit_writer.h"
#include "acewriter/match_finder.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace acewriter {

// Selects the mode of the next run of a type-2 entry.
struct ModeRecord {
    std::uint8_t mode = 0;           // 0 LZ77, 1 DELTA, 2 EXE, 3..6 SOUND, 7 PIC
    std::uint8_t deltaDistance = 0;  // DELTA
    std::uint32_t deltaLength = 0;   // DELTA, 17 bits
    std::uint8_t exeParam = 0;       // EXE: 0 = 16-bit CALL operands
};
void writeModeRecord(BitWriter& bits, const ModeRecord& record);

// Four most recent raw distances (distance - 1), most recent first.
struct DistanceHistory {
    std::array<std::uint32_t, 4> raw{0, 0, 0, 0};

    // Slot holding raw, or -1.
    int find(std::uint32_t r) const;
    // What a match with this raw distance does to the history.
    void use(std::uint32_t r);
};

struct Token {
    enum class Kind : std::uint8_t { Literal, Match, Record } kind;
    std::uint8_t literal = 0;
    std::uint16_t length = 0;
    std::uint32_t distance = 0;
    ModeRecord record;
};

// Buffers main symbols and writes them block by block.
class SymbolWriter {
public:
    explicit SymbolWriter(BitWriter& bits) : bits_(bits) {}

    void literal(std::uint8_t b);
    void match(std::uint32_t distance, std::uint32_t length);
    void record(const ModeRecord& r);
    void add(const Token& t);

    // Writes what is buffered as one block (nothing if empty).
    void endBlock();

private:
    struct Sym {
        std::uint16_t main;
        std::uint8_t extraBits;
        std::uint8_t lengthSym;
        std::uint32_t extra;
        std::int32_t record;  // index into records_, or -1
    };
    void push(const Sym& s);

    BitWriter& bits_;
    DistanceHistory hist_;
    std::vector<Sym> syms_;
    std::vector<ModeRecord> records_;
};

// Greedy (Fast) or lazy (Best) parse of buf[begin, end); earlier bytes of
// buf are history. `finder` covers buf; `hist` mirrors the symbol writer.
void parse(const std::uint8_t* buf, std::size_t begin, std::size_t end, MatchFinder& finder,
           Level level, DistanceHistory& hist, SymbolWriter& out);

}  // namespace acewriter
