// plan.cpp - sniffing WAV, BMP and executables; cutting runs.
#include "acewriter/plan.h"

#include "acewriter/delta_mode.h"
#include "acewriter/pic_mode.h"
#include "acewriter/window.h"
#include "alphabet.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace acewriter {
namespace {

using unace::kModeDelta;
using unace::kModeExe;
using unace::kModeLz77;
using unace::kModePic;
using unace::kModeSound16;
using unace::kModeSound32A;
using unace::kModeSound32B;
using unace::kModeSound8;

// DELTA blocks the format's compressors write are at most this long (the
// record's length field would take 2^17 - 1), and its distance has 8 bits.
constexpr std::uint32_t kMaxDeltaBlock = 65536;
constexpr unsigned kMaxDeltaDistance = (1u << unace::kDeltaDistBits) - 1;

// The EXE parameter for 16-bit and for 32-bit CALL operands; the opcode.
constexpr std::uint8_t kExeCall16 = 0;
constexpr std::uint8_t kExeCall32 = 1;
constexpr std::uint8_t kCallOpcode = 0xE8;
constexpr std::size_t kCallSize = 5;  // the opcode and a 32-bit operand

// A SOUND run holds whole frames: the period of its channel pattern.
constexpr std::size_t kSoundFrame = 4;

// RIFF/WAVE: "RIFF", size, "WAVE", then chunks of a tag, a size and the
// body (padded to an even length); the "fmt " body has the channel count at
// 2 and the bits per sample at 14.
constexpr std::size_t kRiffTag = 4;
constexpr std::size_t kRiffForm = 8;
constexpr std::size_t kRiffHeader = 12;
constexpr std::size_t kRiffChunkSize = 4;
constexpr std::size_t kRiffChunkHeader = 8;
constexpr std::size_t kWavChannels = kRiffChunkHeader + 2;
constexpr std::size_t kWavBits = kRiffChunkHeader + 14;
constexpr std::size_t kWavFmtEnd = kRiffChunkHeader + 16;
constexpr std::size_t kWavMinSize = 44;

// BMP: the file header (14 bytes) and the info header (40) in front of the
// rows, each padded to a whole number of 32-bit words.
constexpr std::size_t kBmpPixelOffset = 10;
constexpr std::size_t kBmpWidth = 18;
constexpr std::size_t kBmpHeight = 22;
constexpr std::size_t kBmpBitsPerPixel = 28;
constexpr std::size_t kBmpCompression = 30;
constexpr std::size_t kBmpMinSize = 54;
constexpr unsigned kBmpRowAlignBits = 32;
constexpr unsigned kBitsPerByte = 8;

// Forced PIC without a BMP header: rows of this many bytes, one plane.
constexpr unsigned kDefaultPicWidth = 256;

// The mixed sub-mode: runs of this length, cycling through every mode and
// variant (DELTA distances, PIC geometries: bytes per row and per pixel).
constexpr std::size_t kMixedRun = 4096;
static_assert(kChunk % kMixedRun == 0, "mixed runs never cross a chunk");
struct MixedKind {
    unsigned mode;
    unsigned param;  // EXE parameter, DELTA distance, PIC bytes per row
    unsigned planes;
};
constexpr MixedKind kMixedCycle[] = {
    {unace::kModeExe, kExeCall32, 0}, {unace::kModeLz77, 0, 0},
    {unace::kModeExe, kExeCall16, 0}, {unace::kModeDelta, 4, 0},
    {unace::kModeSound8, 0, 0},       {unace::kModePic, 64, 3},
    {unace::kModeSound16, 0, 0},      {unace::kModeExe, kExeCall32, 0},
    {unace::kModePic, 128, 1},        {unace::kModeSound32A, 0, 0},
    {unace::kModeSound32B, 0, 0},     {unace::kModeDelta, 3, 0},
};

// Content is judged in segments of this length.
constexpr std::size_t kSegment = 65536;

// x86 code: CALLs (E8) whose 32-bit operands reach at most this far, at
// least one in kCallDensity bytes and more of them than other E8 bytes.
// (Measured on the shared libraries of /usr/lib: EXE on such segments
// packs 4 % smaller than LZ77 alone; sparser or stricter rules gain less.)
constexpr std::uint32_t kNearCall = std::uint32_t{1} << 24;
constexpr std::size_t kCallDensity = 128;

// Data with a stride: differences at the stride much more regular (in
// order-0 entropy, bits a byte) than the bytes, which are not text.
constexpr std::size_t kDeltaMinBytes = 4096;
constexpr double kDeltaMinEntropy = 4.5;
constexpr double kDeltaGain = 0.6;

std::uint32_t le32(const std::uint8_t* d) {
    return d[0] | (d[1] << 8) | (d[2] << 16) | (static_cast<std::uint32_t>(d[3]) << 24);
}
std::uint16_t le16(const std::uint8_t* d) { return static_cast<std::uint16_t>(d[0] | (d[1] << 8)); }

ModeRecord mode(std::uint8_t m) {
    ModeRecord r;
    r.mode = m;
    return r;
}

// PCM samples of a RIFF/WAVE file (its header among the first n bytes of
// an entry of `total` bytes) and the SOUND mode that suits them.
bool findWav(const std::uint8_t* d, std::size_t n, std::uint64_t total, std::uint64_t& begin,
             std::uint64_t& end, unsigned& soundMode) {
    if (n < kWavMinSize || std::memcmp(d, "RIFF", kRiffTag) != 0 ||
        std::memcmp(d + kRiffForm, "WAVE", kRiffTag) != 0)
        return false;
    unsigned channels = 0, bits = 0;
    std::size_t pos = kRiffHeader;
    while (pos + kRiffChunkHeader <= n) {
        const std::uint32_t size = le32(d + pos + kRiffChunkSize);
        if (std::memcmp(d + pos, "fmt ", kRiffTag) == 0 && pos + kWavFmtEnd <= n) {
            channels = le16(d + pos + kWavChannels);
            bits = le16(d + pos + kWavBits);
        } else if (std::memcmp(d + pos, "data", kRiffTag) == 0) {
            begin = pos + kRiffChunkHeader;
            end = std::min<std::uint64_t>(total, begin + size);
            break;
        }
        pos += kRiffChunkHeader + size + (size & 1);
    }
    if (end <= begin) return false;
    if (bits == 8 && channels == 1) soundMode = kModeSound8;
    else if ((bits == 8 && channels == 2) || (bits == 16 && channels == 1))
        soundMode = kModeSound16;
    else if (bits == 16 && channels == 2) soundMode = kModeSound32A;
    else return false;
    return true;
}

// Pixel rows of an uncompressed BMP: bytes per row (with padding), planes.
bool findBmp(const std::uint8_t* d, std::size_t n, std::uint64_t total, std::uint64_t& begin,
             std::uint64_t& end, unsigned& width, unsigned& planes, bool anyDepth) {
    if (n < kBmpMinSize || d[0] != 'B' || d[1] != 'M') return false;
    const std::uint32_t offset = le32(d + kBmpPixelOffset);
    const auto w = static_cast<std::int32_t>(le32(d + kBmpWidth));
    const auto h = static_cast<std::int32_t>(le32(d + kBmpHeight));
    const unsigned bpp = le16(d + kBmpBitsPerPixel);
    if (le32(d + kBmpCompression) != 0 || w <= 0 || h == 0 || offset >= total) return false;
    // 24 and 32 bits a pixel are three and four planes; 8 (a palette) is
    // taken only where PIC is asked for.
    planes = bpp / kBitsPerByte;
    if (bpp % kBitsPerByte != 0 || planes < 1 || planes > kMaxPicPlanes || planes == 2 ||
        (planes == 1 && !anyDepth))
        return false;
    const std::uint64_t stride = (static_cast<std::uint64_t>(w) * bpp + kBmpRowAlignBits - 1) /
                                 kBmpRowAlignBits * (kBmpRowAlignBits / kBitsPerByte);
    if (stride > kMaxPicWidth) return false;
    width = static_cast<unsigned>(stride);
    const std::uint64_t rows = std::min<std::uint64_t>(
        (total - offset) / stride,
        static_cast<std::uint64_t>(h < 0 ? -static_cast<std::int64_t>(h) : h));
    begin = offset;
    end = offset + rows * stride;
    return rows > 0;
}

// x86 code: CALLs with near targets, the most of the E8 bytes.
bool looksLikeCode(const std::uint8_t* p, std::size_t n) {
    std::size_t near = 0, other = 0;
    for (std::size_t i = 0; i + kCallSize <= n; ++i) {
        if (p[i] != kCallOpcode) continue;
        if (le32(p + i + 1) + kNearCall < 2 * kNearCall) {
            ++near;
            i += kCallSize - 1;
        } else {
            ++other;
        }
    }
    return near * kCallDensity >= n && near > other;
}

void push(std::vector<Run>& runs, Run r) {
    if (r.end <= r.begin) return;
    if (!runs.empty() && runs.back().mode.mode == r.mode.mode && r.mode.mode != kModeDelta &&
        runs.back().end == r.begin && runs.back().picWidth == r.picWidth &&
        runs.back().picPlanes == r.picPlanes && runs.back().mode.exeParam == r.mode.exeParam) {
        runs.back().end = r.end;
        return;
    }
    runs.push_back(r);
}

void pushLz(std::vector<Run>& runs, std::uint64_t b, std::uint64_t e) {
    push(runs, {mode(kModeLz77), b, e, 0, 0});
}

void pushDelta(std::vector<Run>& runs, std::uint64_t b, std::uint64_t e, unsigned distance) {
    const std::uint64_t block = kMaxDeltaBlock / distance * distance;
    while (e - b >= distance) {
        const std::uint64_t n = std::min(block, (e - b) / distance * distance);
        Run r{mode(kModeDelta), b, b + n, 0, 0};
        r.mode.deltaDistance = static_cast<std::uint8_t>(distance);
        r.mode.deltaLength = static_cast<std::uint32_t>(n);
        runs.push_back(r);
        b += n;
    }
    pushLz(runs, b, e);
}

// [b, e) in a mode of whole units of `unit` bytes counted from `origin`;
// what is left over on either side in LZ77.
void pushUnits(std::vector<Run>& runs, std::uint64_t b, std::uint64_t e, std::uint64_t origin,
               std::uint64_t unit, Run r) {
    const std::uint64_t first = origin + (b - origin + unit - 1) / unit * unit;
    const std::uint64_t last = first >= e ? first : first + (e - first) / unit * unit;
    if (last <= first) return pushLz(runs, b, e);
    pushLz(runs, b, first);
    r.begin = first;
    r.end = last;
    push(runs, r);
    pushLz(runs, last, e);
}

void pushSound(std::vector<Run>& runs, std::uint64_t b, std::uint64_t e, std::uint64_t origin,
               unsigned soundMode) {
    pushUnits(runs, b, e, origin, kSoundFrame,
              {mode(static_cast<std::uint8_t>(soundMode)), 0, 0, 0, 0});
}

void pushPic(std::vector<Run>& runs, std::uint64_t b, std::uint64_t e, std::uint64_t origin,
             unsigned width, unsigned planes) {
    if (width == 0) return pushLz(runs, b, e);
    pushUnits(runs, b, e, origin, width, {mode(kModePic), 0, 0, width, planes});
}

void pushExe(std::vector<Run>& runs, std::uint64_t b, std::uint64_t e,
             std::uint8_t param = kExeCall32) {
    Run r{mode(kModeExe), b, e, 0, 0};
    r.mode.exeParam = param;
    push(runs, r);
}

// Every mode in turn, kMixedRun bytes each; the entry's tail in LZ77.
void pushMixed(std::vector<Run>& runs, std::uint64_t at, std::uint64_t end) {
    constexpr std::size_t kinds = std::size(kMixedCycle);
    std::uint64_t b = at;
    for (; b + kMixedRun <= end; b += kMixedRun) {
        const std::uint64_t e = b + kMixedRun;
        const MixedKind& k = kMixedCycle[b / kMixedRun % kinds];
        switch (k.mode) {
        case unace::kModeLz77: pushLz(runs, b, e); break;
        case unace::kModeDelta: pushDelta(runs, b, e, k.param); break;
        case unace::kModeExe: pushExe(runs, b, e, static_cast<std::uint8_t>(k.param)); break;
        case unace::kModePic: pushPic(runs, b, e, b, k.param, k.planes); break;
        default: pushSound(runs, b, e, b, k.mode); break;
        }
    }
    pushLz(runs, b, end);
}

// One segment of content with no header to go by.
void pushSegment(std::vector<Run>& runs, const std::uint8_t* p, std::uint64_t b, std::uint64_t e) {
    const auto n = static_cast<std::size_t>(e - b);
    if (looksLikeCode(p, n)) return pushExe(runs, b, e);
    if (n >= kDeltaMinBytes) {
        const double plain = deltaEntropy(p, n, 0);
        if (plain > kDeltaMinEntropy) {
            const unsigned dist = bestDeltaDistance(p, n);
            if (deltaEntropy(p, n, dist) < kDeltaGain * plain) return pushDelta(runs, b, e, dist);
        }
    }
    pushLz(runs, b, e);
}

bool forcedSound(unsigned m) { return m >= kModeSound8 && m <= kModeSound32B; }

}  // namespace

Planner::Planner(const EntryOptions& options, std::uint64_t size)
    : options_(options), size_(size) {}

void Planner::decide(const std::uint8_t* p, std::size_t n) {
    const EntryOptions& o = options_;
    switch (o.submode) {
    case Submode::Lz77: kind_ = Kind::Lz77; break;
    case Submode::Mixed: kind_ = Kind::Mixed; break;
    case Submode::Exe: kind_ = Kind::Exe; break;
    case Submode::Delta:
        kind_ = Kind::Delta;
        deltaDistance_ = o.deltaDistance ? std::min(o.deltaDistance, kMaxDeltaDistance)
                                         : bestDeltaDistance(p, n);
        break;
    case Submode::Sound:
        kind_ = Kind::Sound;
        if (findWav(p, n, size_, spanBegin_, spanEnd_, soundMode_)) {
            if (forcedSound(o.soundMode)) soundMode_ = o.soundMode;
        } else {
            spanBegin_ = 0;
            spanEnd_ = size_;
            soundMode_ = forcedSound(o.soundMode) ? o.soundMode : kModeSound16;
        }
        break;
    case Submode::Pic:
        kind_ = Kind::Pic;
        if (o.picWidth != 0 ||
            !findBmp(p, n, size_, spanBegin_, spanEnd_, picWidth_, picPlanes_, true)) {
            spanBegin_ = 0;
            spanEnd_ = size_;
            picWidth_ = std::min(o.picWidth ? o.picWidth : kDefaultPicWidth, kMaxPicWidth);
            picPlanes_ = std::min(o.picPlanes ? o.picPlanes : 1u, kMaxPicPlanes);
        }
        break;
    case Submode::Auto:
        if (findWav(p, n, size_, spanBegin_, spanEnd_, soundMode_)) kind_ = Kind::Sound;
        else if (findBmp(p, n, size_, spanBegin_, spanEnd_, picWidth_, picPlanes_, false))
            kind_ = Kind::Pic;
        else if (n >= 2 && std::memcmp(p, "MZ", 2) == 0) kind_ = Kind::Exe;
        else kind_ = Kind::Segments;
        break;
    }
    decided_ = true;
}

std::vector<Run> Planner::next(const std::uint8_t* p, std::size_t n, std::uint64_t at) {
    if (!decided_) decide(p, n);
    std::vector<Run> runs;
    const std::uint64_t end = at + n;
    // The part in SOUND or PIC, with LZ77 on either side.
    auto spanned = [&](auto&& inner) {
        const std::uint64_t b = std::clamp(spanBegin_, at, end);
        const std::uint64_t e = std::clamp(spanEnd_, b, end);
        pushLz(runs, at, b);
        inner(b, e);
        pushLz(runs, e, end);
    };
    switch (kind_) {
    case Kind::Lz77: pushLz(runs, at, end); break;
    case Kind::Exe: pushExe(runs, at, end); break;
    case Kind::Delta: pushDelta(runs, at, end, deltaDistance_); break;
    case Kind::Mixed: pushMixed(runs, at, end); break;
    case Kind::Sound:
        spanned([&](std::uint64_t b, std::uint64_t e) {
            pushSound(runs, b, e, spanBegin_, soundMode_);
        });
        break;
    case Kind::Pic:
        spanned([&](std::uint64_t b, std::uint64_t e) {
            pushPic(runs, b, e, spanBegin_, picWidth_, picPlanes_);
        });
        break;
    case Kind::Segments:
        for (std::uint64_t b = at; b < end; b += kSegment) {
            const std::uint64_t e = std::min<std::uint64_t>(end, b + kSegment);
            pushSegment(runs, p + (b - at), b, e);
        }
        break;
    }
    return runs;
}

}  // namespace acewriter
