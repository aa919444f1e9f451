// blocked.cpp - the type-2 driver.
//
// The runs of the plan are made into the bytes the LZ77 coder sees (the
// DELTA and EXE transforms; SOUND and PIC bytes stay as they are, they only
// fill the window), then coded in order. A run ends with the mode record of
// the next: after symbol 283 in the LZ77 modes (and the block ends there
// when SOUND or PIC follows, so LZ77 resumes with fresh tables), after
// symbol 288 in SOUND, after a 0 row flag in PIC. Every entry starts in
// LZ77, so a first run in another mode is opened by an immediate record; an
// EXE run is always followed by LZ77, which emits the bytes the reader
// holds back at the end of an EXE run. Two SOUND or PIC runs of the same
// mode get an empty LZ77 run between them, since a record naming the
// current mode would not restart the model.
#include "acewriter/blocked.h"

#include "acewriter/delta_mode.h"
#include "acewriter/exe_mode.h"
#include "acewriter/lz77_encoder.h"
#include "acewriter/match_finder.h"
#include "acewriter/pic_mode.h"
#include "acewriter/plan.h"
#include "acewriter/sound_mode.h"

namespace acewriter {
namespace {

bool lzFamily(std::uint8_t mode) { return mode <= 2; }

std::vector<Run> withTransitions(const std::vector<Run>& plan) {
    std::vector<Run> runs;
    Run lz;
    if (plan.empty() || plan.front().mode.mode != 0) runs.push_back(lz);
    for (std::size_t i = 0; i < plan.size(); ++i) {
        runs.push_back(plan[i]);
        const bool exeThenOther =
            plan[i].mode.mode == 2 && i + 1 < plan.size() && plan[i + 1].mode.mode != 0;
        const bool sameModel = plan[i].mode.mode >= 3 && i + 1 < plan.size() &&
                               plan[i + 1].mode.mode == plan[i].mode.mode;
        if (exeThenOther || sameModel) {
            lz.begin = lz.end = plan[i].end;
            runs.push_back(lz);
        }
    }
    return runs;
}

}  // namespace

BlockedResult encodeBlocked(const std::vector<std::uint8_t>& history,
                            const std::vector<std::uint8_t>& data, const EntryOptions& options) {
    const std::vector<Run> runs = withTransitions(planRuns(data, options));
    const std::size_t h = history.size();

    std::vector<std::uint8_t> image = history;
    image.insert(image.end(), data.begin(), data.end());
    std::uint8_t deltaAcc = 0;
    for (const Run& r : runs) {
        if (r.mode.mode == 1) {
            const auto raw = deltaForward(data.data() + r.begin, r.end - r.begin,
                                          r.mode.deltaDistance, deltaAcc);
            std::copy(raw.begin(), raw.end(), image.begin() + static_cast<long>(h + r.begin));
        } else if (r.mode.mode == 2) {
            exeForward(image.data() + h + r.begin, r.end - r.begin, r.begin, r.mode.exeParam);
        }
    }

    BitWriter bits;
    SymbolWriter out(bits);
    MatchFinder finder(image.data(), image.size(), options.dictBits, options.level);
    finder.insertUpTo(h);
    DistanceHistory hist;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const Run& r = runs[i];
        const ModeRecord* next = i + 1 < runs.size() ? &runs[i + 1].mode : nullptr;
        if (lzFamily(r.mode.mode)) {
            parse(image.data(), h + r.begin, h + r.end, finder, options.level, hist, out);
            if (next) {
                out.record(*next);
                if (!lzFamily(next->mode)) out.endBlock();
            }
        } else if (r.mode.mode == 7) {
            encodePic(bits, data.data() + r.begin, r.end - r.begin, r.picWidth, r.picPlanes, next);
        } else {
            encodeSound(bits, data.data() + r.begin, r.end - r.begin, r.mode.mode, next);
        }
    }
    out.endBlock();

    BlockedResult result;
    result.packed = bits.finish();
    result.window.assign(image.begin() + static_cast<long>(h), image.end());
    return result;
}

}  // namespace acewriter
