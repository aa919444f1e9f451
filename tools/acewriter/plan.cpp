// plan.cpp - sniffing WAV, BMP and executables; cutting runs.
#include "acewriter/plan.h"

#include "acewriter/delta_mode.h"
#include "acewriter/pic_mode.h"

#include <algorithm>
#include <cstring>

namespace acewriter {
namespace {

// Decides which mode codes which bytes of an entry. planRuns() either follows the forced submode
// or looks for a WAV, a BMP, an MZ signature and a regular stride, in that order. The find
// functions locate the samples or pixels, and the push functions append runs for them, sending
// headers, trailing bytes and incomplete frames or rows to LZ77. Runs must be pushed from front to
// back without gaps, as together they cover the entry.
constexpr std::uint32_t kMaxDeltaBlock = 65536;

// Does no bounds check: the caller makes sure that at + 4 bytes exist. le16() likewise needs two.
std::uint32_t le32(const std::vector<std::uint8_t>& d, std::size_t at) {
    return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) |
           (static_cast<std::uint32_t>(d[at + 3]) << 24);
}
std::uint16_t le16(const std::vector<std::uint8_t>& d, std::size_t at) {
    return static_cast<std::uint16_t>(d[at] | (d[at + 1] << 8));
}

ModeRecord mode(std::uint8_t m) {
    ModeRecord r;
    r.mode = m;
    return r;
}

struct Span {
    std::size_t begin = 0, end = 0;
};

// PCM samples of a RIFF/WAVE file and the SOUND mode that suits them.
bool findWav(const std::vector<std::uint8_t>& d, Span& samples, unsigned& soundMode) {
    if (d.size() < 44 || std::memcmp(d.data(), "RIFF", 4) != 0 ||
        std::memcmp(d.data() + 8, "WAVE", 4) != 0)
        return false;
    unsigned channels = 0, bits = 0;
    std::size_t pos = 12;
    // Walks the chunks; each has a 4-byte name and a 4-byte size before its content.
    while (pos + 8 <= d.size()) {
        const std::uint32_t size = le32(d, pos + 4);
        // Content starts at pos + 8, so the channel count at offset 2 is at pos + 10 and the
        // sample width at offset 14 is at pos + 22.
        if (std::memcmp(d.data() + pos, "fmt ", 4) == 0 && pos + 24 <= d.size()) {
            channels = le16(d, pos + 10);
            bits = le16(d, pos + 22);
        } else if (std::memcmp(d.data() + pos, "data", 4) == 0) {
            // The walk ends at the data, so a format chunk that comes later is not seen and the
            // file is not taken as WAV.
            samples.begin = pos + 8;
            // A size larger than the file is cut to the bytes present.
            samples.end = std::min<std::size_t>(d.size(), samples.begin + size);
            break;
        }
        pos += 8 + size + (size & 1);
    }
    if (samples.end <= samples.begin) return false;
    // Follows the byte layout: one channel for 8-bit mono, two alternating for 8-bit stereo or
    // 16-bit mono, and 5 for 16-bit stereo.
    if (bits == 8 && channels == 1) soundMode = 3;
    else if ((bits == 8 && channels == 2) || (bits == 16 && channels == 1)) soundMode = 4;
    else if (bits == 16 && channels == 2) soundMode = 5;
    else return false;
    return true;
}

// Pixel rows of an uncompressed BMP: bytes per row (with padding), planes.
bool findBmp(const std::vector<std::uint8_t>& d, Span& pixels, unsigned& width, unsigned& planes,
             bool anyDepth) {
    if (d.size() < 54 || d[0] != 'B' || d[1] != 'M') return false;
    const std::uint32_t offset = le32(d, 10);
    const auto w = static_cast<std::int32_t>(le32(d, 18));
    const auto h = static_cast<std::int32_t>(le32(d, 22));
    const unsigned bpp = le16(d, 28);
    // Only uncompressed images qualify. A negative height, which marks rows stored top down, is
    // accepted.
    if (le32(d, 30) != 0 || w <= 0 || h == 0 || offset >= d.size()) return false;
    if (bpp == 24) planes = 3;
    else if (bpp == 32) planes = 4;
    else if (bpp == 8 && anyDepth) planes = 1;
    else return false;
    // Rows are padded to 4 bytes: 5 pixels of 24 bits take 15 bytes and give a stride of 16.
    const std::uint64_t stride = ((static_cast<std::uint64_t>(w) * bpp + 31) / 32) * 4;
    if (stride > kMaxPicWidth) return false;
    width = static_cast<unsigned>(stride);
    // A truncated file yields only the whole rows it holds. The height is widened before it is
    // negated, since the lowest 32-bit value has no positive counterpart.
    const std::uint64_t rows = std::min<std::uint64_t>(
        (d.size() - offset) / stride,
        static_cast<std::uint64_t>(h < 0 ? -static_cast<std::int64_t>(h) : h));
    pixels.begin = offset;
    pixels.end = offset + static_cast<std::size_t>(rows * stride);
    return rows > 0;
}

// Drops empty runs, so callers need not check for them, and extends the last run when the new one
// continues it with the same settings. DELTA is left out because its record states the length of
// its own block.
void push(std::vector<Run>& runs, Run r) {
    if (r.end <= r.begin) return;
    if (!runs.empty() && runs.back().mode.mode == r.mode.mode && r.mode.mode != 1 &&
        runs.back().end == r.begin && runs.back().picWidth == r.picWidth &&
        runs.back().picPlanes == r.picPlanes && runs.back().mode.exeParam == r.mode.exeParam) {
        runs.back().end = r.end;
        return;
    }
    runs.push_back(r);
}

void pushLz(std::vector<Run>& runs, std::size_t b, std::size_t e) {
    push(runs, {mode(0), b, e, 0, 0});
}

// Cuts the range into blocks that are multiples of distance, which must not be 0. With distance 3
// and 70000 bytes, the blocks are 65535 and 4464 bytes and the last byte goes to LZ77.
void pushDelta(std::vector<Run>& runs, std::size_t b, std::size_t e, unsigned distance) {
    const std::size_t block = kMaxDeltaBlock / distance * distance;
    while (e - b >= distance) {
        const std::size_t n = std::min(block, (e - b) / distance * distance);
        Run r{mode(1), b, b + n, 0, 0};
        r.mode.deltaDistance = static_cast<std::uint8_t>(distance);
        r.mode.deltaLength = static_cast<std::uint32_t>(n);
        // Bypasses push(), as each block needs a record of its own.
        runs.push_back(r);
        b += n;
    }
    pushLz(runs, b, e);
}

void pushSound(std::vector<Run>& runs, std::size_t b, std::size_t e, unsigned soundMode) {
    // The channel pattern repeats every 4 bytes, so a run is cut to a multiple of 4: 4099 bytes
    // give 4096 of sound and 3 in LZ77.
    const std::size_t whole = (e - b) / 4 * 4;
    push(runs, {mode(static_cast<std::uint8_t>(soundMode)), b, b + whole, 0, 0});
    pushLz(runs, b + whole, e);
}

void pushPic(std::vector<Run>& runs, std::size_t b, std::size_t e, unsigned width,
             unsigned planes) {
    // A width of 0 leaves no whole rows, and the entire range falls to LZ77.
    const std::size_t whole = width ? (e - b) / width * width : 0;
    push(runs, {mode(7), b, b + whole, width, planes});
    pushLz(runs, b + whole, e);
}

void pushExe(std::vector<Run>& runs, std::size_t b, std::size_t e, std::uint8_t param = 1) {
    Run r{mode(2), b, e, 0, 0};
    r.mode.exeParam = param;
    push(runs, r);
}

// Every mode in turn, 4 KiB each; the tail in LZ77.
void pushMixed(std::vector<Run>& runs, std::size_t n) {
    constexpr std::size_t kChunk = 4096;
    std::size_t b = 0;
    for (unsigned i = 0; b + kChunk <= n; ++i, b += kChunk) {
        const std::size_t e = b + kChunk;
        // One cycle takes 48 KiB, so an entry needs that much to meet all twelve cases. In the
        // last case, distance 3 covers 4095 bytes and leaves one for LZ77.
        switch (i % 12) {
        case 0: pushExe(runs, b, e, 1); break;
        case 1: pushLz(runs, b, e); break;
        case 2: pushExe(runs, b, e, 0); break;
        case 3: pushDelta(runs, b, e, 4); break;
        case 4: pushSound(runs, b, e, 3); break;
        case 5: pushPic(runs, b, e, 64, 3); break;
        case 6: pushSound(runs, b, e, 4); break;
        case 7: pushExe(runs, b, e, 1); break;
        case 8: pushPic(runs, b, e, 128, 1); break;
        case 9: pushSound(runs, b, e, 5); break;
        case 10: pushSound(runs, b, e, 6); break;
        case 11: pushDelta(runs, b, e, 3); break;
        }
    }
    pushLz(runs, b, n);
}

}  // namespace

std::vector<Run> planRuns(const std::vector<std::uint8_t>& d, const EntryOptions& o) {
    std::vector<Run> runs;
    const std::size_t n = d.size();
    Span span;
    unsigned soundMode = 0, width = 0, planes = 0;
    switch (o.submode) {
    case Submode::Lz77: pushLz(runs, 0, n); break;
    case Submode::Mixed: pushMixed(runs, n); break;
    case Submode::Exe: pushExe(runs, 0, n); break;
    case Submode::Delta: {
        // The record keeps the distance in a byte, hence the cap at 255.
        const unsigned dist =
            o.deltaDistance ? std::min(o.deltaDistance, 255u) : bestDeltaDistance(d.data(), n);
        pushDelta(runs, 0, n, dist);
        break;
    }
    case Submode::Sound:
        if (findWav(d, span, soundMode)) {
            // A forced mode from 3 to 6 overrides the one derived from the header; other values
            // are ignored.
            if (o.soundMode >= 3 && o.soundMode <= 6) soundMode = o.soundMode;
            pushLz(runs, 0, span.begin);
            pushSound(runs, span.begin, span.end, soundMode);
            pushLz(runs, span.end, n);
        } else {
            // Without a WAV header the whole entry is treated as samples, in mode 4 unless another
            // is forced.
            pushSound(runs, 0, n, o.soundMode >= 3 && o.soundMode <= 6 ? o.soundMode : 4);
        }
        break;
    case Submode::Pic:
        // A width given in the options skips the header check, and the whole entry is then cut
        // into rows from byte 0. When Pic is forced, 8-bit images count too; Auto passes false and
        // leaves them out.
        if (o.picWidth == 0 && findBmp(d, span, width, planes, true)) {
            pushLz(runs, 0, span.begin);
            pushPic(runs, span.begin, span.end, width, planes);
            pushLz(runs, span.end, n);
        } else {
            width = std::min(o.picWidth ? o.picWidth : 256u, kMaxPicWidth);
            planes = std::min(o.picPlanes ? o.picPlanes : 1u, kMaxPicPlanes);
            pushPic(runs, 0, n, width, planes);
        }
        break;
    case Submode::Auto:
        if (findWav(d, span, soundMode)) {
            pushLz(runs, 0, span.begin);
            pushSound(runs, span.begin, span.end, soundMode);
            pushLz(runs, span.end, n);
        } else if (findBmp(d, span, width, planes, false)) {
            pushLz(runs, 0, span.begin);
            pushPic(runs, span.begin, span.end, width, planes);
            pushLz(runs, span.end, n);
        } else if (n >= 2 && d[0] == 'M' && d[1] == 'Z') {
            pushExe(runs, 0, n);
        } else {
            // A stride shows as differences much more regular than the
            // bytes; text and already packed data do not qualify.
            const unsigned dist = bestDeltaDistance(d.data(), n);
            const double plain = deltaEntropy(d.data(), n, 0);
            // With a plain figure of 6.0, the differences must come below 3.6. Entries under 4096
            // bytes do not qualify.
            if (n >= 4096 && plain > 4.5 && deltaEntropy(d.data(), n, dist) < 0.6 * plain)
                pushDelta(runs, 0, n, dist);
            else pushLz(runs, 0, n);
        }
        break;
    }
    return runs;
}

}  // namespace acewriter
