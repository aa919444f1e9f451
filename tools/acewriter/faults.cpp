// faults.cpp - each fault changes one field and, unless the fault is the
// checksum itself, reseals the header so the reader gets past the CRC.
#include "acewriter/faults.h"

#include "acewriter/headers.h"

namespace acewriter {
namespace {

// Adds to a little-endian field in place, modulo 2^32; at + 3 must lie inside v. In a 64-bit field
// only the low half changes, without a carry.
void add32(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t delta) {
    std::uint32_t x = v[at] | (v[at + 1] << 8) | (v[at + 2] << 16) |
                      (static_cast<std::uint32_t>(v[at + 3]) << 24);
    x += delta;
    for (int i = 0; i < 4; ++i) v[at + i] = static_cast<std::uint8_t>(x >> (8 * i));
}

}  // namespace

bool applyFault(Fault fault, std::vector<std::uint8_t>& h, bool wide) {
    switch (fault) {
    case Fault::None:
    case Fault::TruncatedData:
    case Fault::CorruptData:
    case Fault::DistanceTooFar: return false;
    // Returns before the reseal below, which would recompute the CRC and undo the flip.
    case Fault::HeaderCrc: h[kHeadCrcOffset] ^= 0x5A; return false;
    case Fault::DataCrc: h[wide ? kFileCrcOffset64 : kFileCrcOffset] ^= 0x01; break;
    case Fault::OrigSizeTooLarge: add32(h, wide ? kOrigSizeOffset64 : kOrigSizeOffset, 4096); break;
    case Fault::OrigSizeTooSmall:
        // Adding 0xFFFFFFFF subtracts one: 100 becomes 99, while 0 wraps to 0xFFFFFFFF.
        add32(h, wide ? kOrigSizeOffset64 : kOrigSizeOffset, static_cast<std::uint32_t>(-1));
        break;
    case Fault::PackSizePastEnd: add32(h, kPackSizeOffset, 1u << 20); break;
    case Fault::BadDictionary: h[wide ? kParamsOffset64 : kParamsOffset] = 13; break;
    case Fault::HeaderPastEnd: {
        // Claims 64 bytes more than the header has, so 50 becomes 114.
        const std::uint32_t size = (h[kHeadSizeOffset] | (h[kHeadSizeOffset + 1] << 8)) + 64u;
        h[kHeadSizeOffset] = static_cast<std::uint8_t>(size);
        h[kHeadSizeOffset + 1] = static_cast<std::uint8_t>(size >> 8);
        // resealHeader caps its range at the bytes present, so the enlarged size causes no read
        // past h.
        resealHeader(h);
        return true;
    }
    case Fault::NoAddSizeFlag:
        h[kHeadFlagsOffset] &= static_cast<std::uint8_t>(~unace::kFlagAddSize);
        break;
    }
    // Cases that break have changed bytes the CRC covers.
    resealHeader(h);
    return false;
}

}  // namespace acewriter
