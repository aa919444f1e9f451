// headers.cpp - header serialisation.
#include "acewriter/headers.h"

#include "acewriter/acewriter.h"
#include "codec.h"

#include <algorithm>
#include <iterator>

namespace acewriter {
namespace {

void put16(std::vector<std::uint8_t>& v, std::uint32_t x) {
    v.push_back(static_cast<std::uint8_t>(x));
    v.push_back(static_cast<std::uint8_t>(x >> 8));
}
void put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
    put16(v, x & 0xFFFFu);
    put16(v, x >> 16);
}
void put64(std::vector<std::uint8_t>& v, std::uint64_t x) {
    put32(v, static_cast<std::uint32_t>(x));
    put32(v, static_cast<std::uint32_t>(x >> 32));
}

// Fills in HEAD_CRC and HEAD_SIZE of a header built with 4 placeholder bytes.
std::vector<std::uint8_t> seal(std::vector<std::uint8_t> v) {
    const std::size_t body = v.size() - 4;
    if (body > 0xFFFFu) throw Error("header longer than 65535 bytes");
    v[2] = static_cast<std::uint8_t>(body);
    v[3] = static_cast<std::uint8_t>(body >> 8);
    resealHeader(v);
    return v;
}

}  // namespace

void resealHeader(std::vector<std::uint8_t>& v) {
    const std::size_t body = std::size_t{v[2]} | (std::size_t{v[3]} << 8);
    const std::size_t n = std::min(body, v.size() - 4);
    const std::uint16_t crc = unace::aceCrc16(v.data() + 4, n);
    v[0] = static_cast<std::uint8_t>(crc);
    v[1] = static_cast<std::uint8_t>(crc >> 8);
}

// Main header (HEAD_TYPE 0):
//
//   0  u16  HEAD_CRC       CRC-16 of the HEAD_SIZE bytes from offset 4
//   2  u16  HEAD_SIZE
//   4  u8   HEAD_TYPE = 0
//   5  u16  HEAD_FLAGS     comment, 2.0 format, multi-volume, solid
//   7  7    "**ACE**"
//  14  u8   VER_EXTRACT    20
//  15  u8   VER_CREATED    20
//  16  u8   HOST
//  17  u8   VOLUME_NUM
//  18  u32  TIME_CREATED   DOS date/time
//  22  8    reserved, zero
//  30  u8   AV_SIZE        0: no advertisement
//  31  u16  COMMENT_SIZE   with the comment flag, then the comment bytes
std::vector<std::uint8_t> serialize(const MainHeader& h) {
    std::vector<std::uint8_t> v(4, 0);
    std::uint16_t fl = h.flags & static_cast<std::uint16_t>(~unace::kFlagComment);
    if (!h.comment.empty()) fl |= unace::kFlagComment;
    v.push_back(unace::kBlockMain);
    put16(v, fl);
    v.insert(v.end(), std::begin(unace::kSignature), std::end(unace::kSignature));
    v.push_back(h.verExtract);
    v.push_back(h.verCreated);
    v.push_back(h.host);
    v.push_back(h.volume);
    put32(v, h.time);
    v.insert(v.end(), 8, 0);
    v.push_back(0);
    if (!h.comment.empty()) {
        put16(v, static_cast<std::uint32_t>(h.comment.size()));
        v.insert(v.end(), h.comment.begin(), h.comment.end());
    }
    if (v.size() - 4 > unace::kMainHeaderMaxSize)
        throw Error("archive comment too long for the main header");
    return seal(std::move(v));
}

// File header (HEAD_TYPE 1; type 3 widens both sizes to u64 and shifts
// everything after them by 8):
//
//   0  u16  HEAD_CRC
//   2  u16  HEAD_SIZE
//   4  u8   HEAD_TYPE = 1
//   5  u16  HEAD_FLAGS     ADDSIZE always; comment, pieces, password, solid
//   7  u32  PACK_SIZE      bytes of packed data after the header
//  11  u32  ORIG_SIZE
//  15  u32  FTIME          DOS date/time
//  19  u32  ATTR
//  23  u32  CRC32          of the unpacked bytes (0xFFFFFFFF when empty)
//  27  u8   COMP_TYPE      0 stored, 1 LZ77, 2 blocked
//  28  u8   COMP_QUALITY
//  29  u16  PARAMS         dictionary code in the low 4 bits
//  31  u16  reserved, zero
//  33  u16  NAME_SIZE
//  35  ...  NAME, then COMMENT_SIZE and the comment with the comment flag
std::vector<std::uint8_t> serialize(const FileHeader& h) {
    std::vector<std::uint8_t> v(4, 0);
    std::uint16_t fl =
        h.flags & static_cast<std::uint16_t>(~(unace::kFlagComment | unace::kFlag64Bit));
    if (!h.comment.empty()) fl |= unace::kFlagComment;
    if (h.wide) fl |= unace::kFlag64Bit;
    v.push_back(h.wide ? unace::kBlockFile64 : unace::kBlockFile32);
    put16(v, fl);
    if (h.wide) {
        put64(v, h.packSize);
        put64(v, h.origSize);
    } else {
        if (h.packSize > 0xFFFFFFFFu || h.origSize > 0xFFFFFFFFu)
            throw Error("entry too large for a 32-bit file header");
        put32(v, static_cast<std::uint32_t>(h.packSize));
        put32(v, static_cast<std::uint32_t>(h.origSize));
    }
    put32(v, h.time);
    put32(v, h.attributes);
    put32(v, h.crc);
    v.push_back(h.compType);
    v.push_back(h.quality);
    put16(v, h.params);
    put16(v, 0);
    if (h.name.size() > 0xFFFFu) throw Error("entry name too long");
    put16(v, static_cast<std::uint32_t>(h.name.size()));
    v.insert(v.end(), h.name.begin(), h.name.end());
    if (!h.comment.empty()) {
        put16(v, static_cast<std::uint32_t>(h.comment.size()));
        v.insert(v.end(), h.comment.begin(), h.comment.end());
    }
    return seal(std::move(v));
}

}  // namespace acewriter
