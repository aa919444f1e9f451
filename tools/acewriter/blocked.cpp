// blocked.cpp - the type-2 driver: plans runs, transforms, codes.
#include "blocked.h"

#include "lz77_encoder.h"
#include "match_finder.h"

namespace acewriter {

BlockedResult encodeBlocked(const std::vector<std::uint8_t>& history, const std::vector<std::uint8_t>& data,
                            const EntryOptions& options) {
    BlockedResult r;
    std::vector<std::uint8_t> buf = history;
    const std::size_t begin = buf.size();
    buf.insert(buf.end(), data.begin(), data.end());
    BitWriter bits;
    SymbolWriter out(bits);
    MatchFinder finder(buf.data(), buf.size(), options.dictBits, options.level);
    finder.insertUpTo(begin);
    DistanceHistory hist;
    parse(buf.data(), begin, buf.size(), finder, options.level, hist, out);
    out.endBlock();
    r.packed = bits.finish();
    r.window = data;
    return r;
}

}  // namespace acewriter
