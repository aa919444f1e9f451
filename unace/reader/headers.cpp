// headers.cpp - block framing, the SFX stub search, main and file headers.
#include "headers.h"

#include <algorithm>
#include <cstring>

#include "codec.h"
#include "volume.h"

namespace unace {

namespace {

constexpr std::uint64_t kSfxSearchLimit = 512 * 1024;
constexpr std::size_t kMainHeaderMinSize = 26;

std::uint16_t get16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint64_t get64(const std::uint8_t* p) {
    return get32(p) | (static_cast<std::uint64_t>(get32(p + 4)) << 32);
}

// Reads a u16 length and that many bytes at body[pos]; false if they do not fit.
bool takeSized(const std::vector<std::uint8_t>& body, std::size_t& pos,
               std::vector<std::uint8_t>* out) {
    if (pos + 2 > body.size()) return false;
    const std::size_t n = get16(&body[pos]);
    pos += 2;
    if (n > body.size() - pos) return false;
    if (out)
        out->assign(body.begin() + static_cast<std::ptrdiff_t>(pos),
                    body.begin() + static_cast<std::ptrdiff_t>(pos + n));
    pos += n;
    return true;
}

}  // namespace

// Block framing (offsets from the block start):
//
//   0      2      4      5        7
//   +------+------+------+--------+---------------+------------------+
//   | CRC  | SIZE | TYPE | FLAGS  | ADDSIZE u32   | type fields ...  |
//   +------+------+------+--------+---------------+------------------+
//   CRC  = low 16 bits of the ACE CRC-32 over the SIZE bytes from TYPE on
//   ADDSIZE only with flag 0x0001; u64 with flag 0x0004.
namespace block {
constexpr std::size_t kCrc = 0;
constexpr std::size_t kSize = 2;
constexpr std::size_t kFraming = 4;
// body offsets
constexpr std::size_t kType = 0;
constexpr std::size_t kFlags = 1;
constexpr std::size_t kAddSize = 3;
constexpr std::size_t kMinBody = 3;
}  // namespace block

BlockStatus readBlock(InputFile& file, std::uint64_t pos, Block& out) {
    const std::uint64_t size = file.size();
    if (pos == size) return BlockStatus::EndOfVolume;
    if (pos > size || size - pos < block::kFraming) return BlockStatus::Truncated;
    std::uint8_t frame[block::kFraming];
    if (!file.readAt(pos, frame, sizeof frame)) return BlockStatus::ReadError;
    const std::uint16_t crc = get16(frame + block::kCrc);
    const std::size_t headSize = get16(frame + block::kSize);
    if (size - pos - block::kFraming < headSize) return BlockStatus::Truncated;
    out.pos = pos;
    out.body.resize(headSize);
    if (headSize && !file.readAt(pos + block::kFraming, out.body.data(), headSize))
        return BlockStatus::ReadError;
    if (aceCrc16(out.body.data(), headSize) != crc) return BlockStatus::Corrupt;
    if (headSize < block::kMinBody) return BlockStatus::Corrupt;
    out.type = out.body[block::kType];
    out.flags = get16(&out.body[block::kFlags]);
    out.addSize = 0;
    if (out.flags & kFlagAddSize) {
        if (out.flags & kFlag64Bit) {
            if (headSize < block::kAddSize + 8) return BlockStatus::Corrupt;
            out.addSize = get64(&out.body[block::kAddSize]);
        } else {
            if (headSize < block::kAddSize + 4) return BlockStatus::Corrupt;
            out.addSize = get32(&out.body[block::kAddSize]);
        }
    }
    return BlockStatus::Ok;
}

BlockStatus findMainHeader(InputFile& file, Block& out) {
    auto accept = [&](std::uint64_t pos) {
        Block b;
        if (readBlock(file, pos, b) != BlockStatus::Ok) return false;
        if (b.type != kBlockMain || b.body.size() < kMainHeaderMinSize ||
            b.body.size() > kMainHeaderMaxSize)
            return false;
        if (std::memcmp(&b.body[3], kSignature, sizeof kSignature) != 0) return false;
        out = std::move(b);
        return true;
    };
    if (accept(0)) return BlockStatus::Ok;

    // A self-extractor stub: look for the signature, then check the header
    // around it. A stray signature inside the stub fails the CRC check.
    const std::uint64_t limit = std::min<std::uint64_t>(file.size(), kSfxSearchLimit + 7);
    std::vector<std::uint8_t> head(static_cast<std::size_t>(limit));
    if (!head.empty() && !file.readAt(0, head.data(), head.size())) return BlockStatus::ReadError;
    auto it = head.begin();
    while (true) {
        it = std::search(it, head.end(), std::begin(kSignature), std::end(kSignature));
        if (it == head.end()) break;
        const auto s = static_cast<std::uint64_t>(it - head.begin());
        if (s >= 7 && s - 7 > 0 && accept(s - 7)) return BlockStatus::Ok;
        ++it;
    }
    return BlockStatus::Corrupt;
}

// Main header (body offsets):
//
//   0      1       3            10   11   12   13   14       18         26   27
//   +------+-------+------------+----+----+----+----+--------+----------+----+-----+
//   | TYPE | FLAGS | **ACE**    |VEX |VCR |HOST|VOL | TIME   | reserved |AVSZ| AV  |
//   +------+-------+------------+----+----+----+----+--------+----------+----+-----+
//   then, with flag 0x0002: COMMENT_SIZE u16 and the compressed comment;
//   whatever follows is reserved. AVSZ is there whenever the body is longer
//   than 26 bytes, whatever the AV flag says.
namespace mainhdr {
constexpr std::size_t kVersionExtract = 10;
constexpr std::size_t kVersionCreated = 11;
constexpr std::size_t kHost = 12;
constexpr std::size_t kVolume = 13;
constexpr std::size_t kTime = 14;
constexpr std::size_t kAvSize = 26;
}  // namespace mainhdr

bool parseMainHeader(const Block& b, MainHeader& out) {
    const auto& body = b.body;
    if (b.type != kBlockMain || body.size() < kMainHeaderMinSize) return false;
    if (b.flags & kFlagAddSize) return false;
    out = MainHeader{};
    out.flags = b.flags;
    out.versionExtract = body[mainhdr::kVersionExtract];
    out.versionCreated = body[mainhdr::kVersionCreated];
    out.host = body[mainhdr::kHost];
    out.volumeNumber = body[mainhdr::kVolume];
    out.timeCreated = get32(&body[mainhdr::kTime]);
    std::size_t pos = mainhdr::kAvSize;
    if (pos < body.size()) {
        const std::size_t av = body[pos];
        ++pos;
        if (av > body.size() - pos) return false;
        pos += av;
    }
    if (out.flags & kFlagComment) {
        // A main header of exactly 26 bytes cannot hold the comment it claims.
        if (!takeSized(body, pos, &out.comment)) return false;
    }
    return true;
}

// File header (body offsets; type 1 with 32-bit sizes, type 3 with 64-bit
// ones, whose offsets are in brackets):
//
//   0      1       3        7 (11)   11 (19)  15 (23)  19 (27)  23 (31)
//   +------+-------+--------+--------+--------+--------+--------+
//   | TYPE | FLAGS | PACK   | ORIG   | TIME   | ATTR   | CRC32  | ...
//   +------+-------+--------+--------+--------+--------+--------+
//
//   23 (31) 24 (32) 25 (33)  27 (35)  29 (37)    31 (39)
//   +------+-------+--------+--------+----------+------------+
//   | COMP | QUAL  | PARAMS | res    | NAME_SIZE| NAME ...   |
//   +------+-------+--------+--------+----------+------------+
//
//   then COMMENT_SIZE u16 + comment (flag 0x0002), SECURITY_SIZE u16 +
//   descriptor (flag 0x0400), reserved rest. The fields from TIME on are
//   the same in both kinds; they are named by their offset from TIME.
namespace filehdr {
constexpr std::size_t kPack = 3;
constexpr std::size_t kTime = 0;
constexpr std::size_t kAttributes = 4;
constexpr std::size_t kCrc = 8;
constexpr std::size_t kCompType = 12;
constexpr std::size_t kQuality = 13;
constexpr std::size_t kParams = 14;
constexpr std::size_t kNameSize = 18;                            // after the reserved u16 at 16
constexpr std::size_t kFixed32 = kPack + 2 * 4 + kNameSize + 2;  // up to NAME
constexpr std::size_t kFixed64 = kPack + 2 * 8 + kNameSize + 2;
static_assert(kFixed32 == 31 && kFixed64 == 39);
}  // namespace filehdr

bool parseFileHeader(const Block& b, FileHeader& out) {
    const auto& body = b.body;
    const bool wide = b.type == kBlockFile64;
    if (b.type != kBlockFile32 && !wide) return false;
    // Both kinds must carry ADDSIZE; the 64-bit flag must match the type.
    if (!(b.flags & kFlagAddSize)) return false;
    if (wide != ((b.flags & kFlag64Bit) != 0)) return false;
    const std::size_t fixed = wide ? filehdr::kFixed64 : filehdr::kFixed32;
    if (body.size() < fixed) return false;

    // Field by field, so that the strings of a header read before are
    // filled again rather than made anew.
    out.flags = b.flags;
    std::size_t p = filehdr::kPack;
    if (wide) {
        out.packSize = get64(&body[p]);
        out.origSize = get64(&body[p + 8]);
        p += 16;
    } else {
        out.packSize = get32(&body[p]);
        out.origSize = get32(&body[p + 4]);
        p += 8;
    }
    out.time = get32(&body[p + filehdr::kTime]);
    out.attributes = get32(&body[p + filehdr::kAttributes]);
    out.crc = get32(&body[p + filehdr::kCrc]);
    out.compType = body[p + filehdr::kCompType];
    out.quality = body[p + filehdr::kQuality];
    out.params = get16(&body[p + filehdr::kParams]);
    p += filehdr::kNameSize;
    const std::size_t nameAt = p + 2;
    if (!takeSized(body, p, nullptr)) return false;
    out.name.assign(reinterpret_cast<const char*>(body.data()) + nameAt, p - nameAt);
    out.comment.clear();
    if ((out.flags & kFlagComment) && !takeSized(body, p, &out.comment)) return false;
    if ((out.flags & kFileNtSecurity) && !takeSized(body, p, nullptr)) return false;
    return true;
}

}  // namespace unace
