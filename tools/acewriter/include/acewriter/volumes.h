// volumes.h - coded entries laid out over one volume or a set of volumes.
//
// With a volume size, an entry that does not fit is split into pieces: the
// piece that leaves data for the next volume has CONTNEXT, the one after it
// CONTPREV; each repeats the header with its own PACK_SIZE. Only the last
// piece carries the CRC of the whole entry; earlier ones carry a running
// CRC of the part of the entry they stand for. A header never straddles two
// volumes and no piece is empty.
#pragma once

#include "acewriter/acewriter.h"
#include "acewriter/headers.h"

#include <cstdint>
#include <vector>

namespace acewriter {

// One entry after coding: its header fields and packed bytes.
struct Coded {
    FileHeader header;
    std::vector<std::uint8_t> packed;
    std::vector<std::uint8_t> data;  // plain bytes, for the CRCs of pieces
    Fault fault = Fault::None;
};

// The bytes that follow the main header of each volume. volumeSize 0 means
// one volume; mainSize* are the sizes of the first and of later volumes'
// main headers (with a stub in front of the first).
std::vector<std::vector<std::uint8_t>> layoutVolumes(const std::vector<Coded>& entries,
                                                     std::uint64_t volumeSize,
                                                     std::uint64_t mainSizeFirst,
                                                     std::uint64_t mainSizeLater);

}  // namespace acewriter
