// volumes.cpp - volume names and the layout of entries over volumes.
//
// Names: NAME.ace, NAME.c00, NAME.c01, ..., NAME.c99, NAME.100, ... (upper
// case when the first volume's extension is upper case).
#include "acewriter/volumes.h"

#include "codec.h"
#include "acewriter/faults.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace acewriter {
namespace {

// CRC a piece that does not end its entry carries: a running CRC of the
// share of the plain bytes its packed bytes stand for.
std::uint32_t prefixCrc(const Coded& c, std::uint64_t packedSoFar) {
    const std::uint64_t total = c.packed.size();
    std::uint64_t n = total ? c.data.size() * packedSoFar / total : 0;
    if (c.header.compType == 0) n = std::min<std::uint64_t>(packedSoFar, c.data.size());
    return unace::aceCrc32(c.data.data(), static_cast<std::size_t>(n));
}

}  // namespace

std::string volumeName(const std::string& first, unsigned index) {
    if (index == 0) return first;
    const std::size_t slash = first.find_last_of('/');
    std::size_t dot = first.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = first.size();
    bool upper = dot < first.size();
    for (std::size_t i = dot + 1; i < first.size(); ++i)
        if (std::islower(static_cast<unsigned char>(first[i]))) upper = false;
    const unsigned n = index - 1;
    char ext[16];
    if (n < 100) std::snprintf(ext, sizeof ext, "%c%02u", upper ? 'C' : 'c', n);
    else std::snprintf(ext, sizeof ext, "%03u", n % 1000);
    return first.substr(0, dot) + "." + ext;
}

std::vector<std::vector<std::uint8_t>> layoutVolumes(const std::vector<Coded>& entries,
                                                     std::uint64_t volumeSize,
                                                     std::uint64_t mainSizeFirst,
                                                     std::uint64_t mainSizeLater) {
    std::vector<std::vector<std::uint8_t>> bodies(1);
    bool stopped = false;
    auto appendPiece = [&](const Coded& c, FileHeader h, const std::uint8_t* data, std::size_t n) {
        std::vector<std::uint8_t> bytes = serialize(h);
        const bool cut = applyFault(c.fault, bytes, h.wide);
        auto& body = bodies.back();
        body.insert(body.end(), bytes.begin(), bytes.end());
        if (c.fault == Fault::TruncatedData) {
            body.insert(body.end(), data, data + n / 2);
            stopped = true;
        } else if (!cut) {
            body.insert(body.end(), data, data + n);
        } else {
            stopped = true;
        }
    };

    if (volumeSize == 0) {
        for (const auto& c : entries) {
            if (stopped) break;
            appendPiece(c, c.header, c.packed.data(), c.packed.size());
        }
    } else {
        auto space = [&]() -> std::uint64_t {
            const std::uint64_t used =
                (bodies.size() == 1 ? mainSizeFirst : mainSizeLater) + bodies.back().size();
            return volumeSize > used ? volumeSize - used : 0;
        };
        for (const auto& c : entries) {
            if (stopped) break;
            const std::uint64_t headerSize = serialize(c.header).size();
            std::uint64_t done = 0;
            const std::uint64_t total = c.packed.size();
            bool first = true;
            for (;;) {
                const std::uint64_t need = headerSize + (total > done ? 1 : 0);
                if (space() < need) {
                    if (bodies.back().empty()) throw Error("volume size too small for a header");
                    bodies.emplace_back();
                    continue;
                }
                const std::uint64_t take = std::min(total - done, space() - headerSize);
                FileHeader h = c.header;
                h.packSize = take;
                if (!first) h.flags |= unace::kFileContPrev;
                if (done + take < total) {
                    h.flags |= unace::kFileContNext;
                    h.crc = prefixCrc(c, done + take);
                }
                appendPiece(c, h, c.packed.data() + done, static_cast<std::size_t>(take));
                done += take;
                first = false;
                if (done >= total || stopped) break;
                bodies.emplace_back();
            }
        }
    }

    return bodies;
}

}  // namespace acewriter
