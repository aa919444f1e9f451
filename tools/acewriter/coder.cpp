// coder.cpp - stored, LZ77 and blocked streams, a chunk at a time.
#include "acewriter/coder.h"

#include "acewriter/bit_writer.h"
#include "acewriter/delta_mode.h"
#include "acewriter/exe_mode.h"
#include "acewriter/lz77_encoder.h"
#include "acewriter/pic_mode.h"
#include "acewriter/plan.h"
#include "acewriter/sound_mode.h"
#include "acewriter/window.h"
#include "alphabet.h"

#include <algorithm>
#include <cstring>

namespace acewriter {
namespace {

using unace::kModeExe;
using unace::kModeLz77;
using unace::kModePic;

// LZ77, DELTA and EXE runs all go through parse(); the last two differ only in the transform
// applied to the window first. SOUND and PIC runs have coders of their own.
bool lzFamily(std::uint8_t mode) { return mode <= kModeExe; }

class StoredCoder : public EntryCoder {
public:
    explicit StoredCoder(Window* window) : window_(window) {}

    void feed(const std::uint8_t* p, std::size_t n, std::vector<std::uint8_t>& out) override {
        out.insert(out.end(), p, p + n);
        // Without a window the bytes only go to the output; with one, a stored entry fills it too.
        if (window_) std::memcpy(window_->append(n, fed_), p, n);
        fed_ += n;
    }
    void finish(std::vector<std::uint8_t>&) override {}

private:
    Window* window_;
    std::uint64_t fed_ = 0;
};

class Lz77Coder : public EntryCoder {
public:
    Lz77Coder(const EntryOptions& o, Window& window) : level_(o.level), window_(window) {}

    void feed(const std::uint8_t* p, std::size_t n, std::vector<std::uint8_t>& out) override {
        std::memcpy(window_.append(n, fed_), p, n);
        // The chunk has to be in the window before parse() is given its range, so append() and the
        // copy come first.
        parse(window_.data(), window_.index(fed_), window_.index(fed_ + n), window_.finder(),
              level_, hist_, symbols_);
        fed_ += n;
        modeBytes_[kModeLz77] += n;
        bits_.drain(out);
    }
    void finish(std::vector<std::uint8_t>& out) override {
        symbols_.endBlock();
        const std::vector<std::uint8_t> rest = bits_.finish();
        out.insert(out.end(), rest.begin(), rest.end());
    }

private:
    Level level_;
    Window& window_;
    BitWriter bits_;
    // Built on bits_, so it must stay declared after it.
    SymbolWriter symbols_{bits_};
    DistanceHistory hist_;
    std::uint64_t fed_ = 0;
};

// pending_ is the last run pushed, whose closing record cannot be written until the mode of the
// next run is known. feed() plans a chunk, transforms it in the window and pushes its runs;
// finish() closes the last one with no successor.
class BlockedCoder : public EntryCoder {
public:
    BlockedCoder(const EntryOptions& o, Window& window, std::uint64_t size)
        : options_(o), window_(window), planner_(options_, size) {}

    void feed(const std::uint8_t* p, std::size_t n, std::vector<std::uint8_t>& out) override {
        const std::vector<Run> runs = planner_.next(p, n, fed_);
        // A SOUND or PIC run waits for the record of the next one: its
        // bytes stay in the window until then.
        const std::uint64_t keepFrom = lzFamily(pending_.mode.mode) ? fed_ : pending_.begin;
        std::uint8_t* image = window_.append(n, keepFrom);
        std::memcpy(image, p, n);
        for (const Run& r : runs) {
            const auto len = static_cast<std::size_t>(r.end - r.begin);
            std::uint8_t* at = image + (r.begin - fed_);
            if (r.mode.mode == unace::kModeDelta) {
                // Reads the plain chunk, not the window; the result then replaces the copy there.
                // deltaAcc_ belongs to the entry and is not reset between runs or chunks.
                const auto raw =
                    deltaForward(p + (r.begin - fed_), len, r.mode.deltaDistance, deltaAcc_);
                std::copy(raw.begin(), raw.end(), at);
            } else if (r.mode.mode == kModeExe) {
                // Works in place on the window copy. The position passed counts from the start of
                // the entry, not of the chunk.
                exeForward(at, len, r.begin, r.mode.exeParam);
            }
        }
        // Pushing waits until the whole chunk is transformed, because push() parses straight from
        // the window.
        for (const Run& r : runs) push(r);
        fed_ += n;
        bits_.drain(out);
    }

    void finish(std::vector<std::uint8_t>& out) override {
        close(pending_, nullptr);
        symbols_.endBlock();
        const std::vector<std::uint8_t> rest = bits_.finish();
        out.insert(out.end(), rest.begin(), rest.end());
    }

private:
    void push(const Run& r) {
        modeBytes_[r.mode.mode] += r.end - r.begin;
        const std::uint8_t m = pending_.mode.mode;
        // An LZ77 run that continues the pending one needs no record: 4096..8192 after 0..4096 is
        // coded at once and leaves 0..8192 pending.
        if (m == kModeLz77 && r.mode.mode == kModeLz77 && pending_.end == r.begin) {
            code(r);
            pending_.end = r.end;
            return;
        }
        // Puts an empty LZ77 run in between. With two runs of mode 3, the first is coded with an
        // LZ77 record at its end, then the empty run writes the record for mode 3 and ends its
        // block.
        if ((m == kModeExe && r.mode.mode != kModeLz77) || (m > kModeExe && m == r.mode.mode)) {
            Run lz;
            lz.begin = lz.end = r.begin;
            close(pending_, &lz.mode);
            pending_ = lz;
        }
        // The record must precede the symbols of the new run, so the old run is closed before
        // code(). A SOUND or PIC run is not coded here but in close(), once its successor is
        // known.
        close(pending_, &r.mode);
        pending_ = r;
        if (lzFamily(r.mode.mode)) code(r);
    }

    // LZ77 runs are parsed as they come; only their closing record waits.
    void code(const Run& r) {
        parse(window_.data(), window_.index(r.begin), window_.index(r.end), window_.finder(),
              options_.level, hist_, symbols_);
    }

    void close(const Run& r, const ModeRecord* next) {
        const auto len = static_cast<std::size_t>(r.end - r.begin);
        if (lzFamily(r.mode.mode)) {
            // The last run gets no record; finish() ends its block.
            if (!next) return;
            symbols_.record(*next);
            // The SOUND and PIC coders write to bits_ directly, past symbols_, so the open block
            // has to end first.
            if (!lzFamily(next->mode)) symbols_.endBlock();
        } else if (r.mode.mode == kModePic) {
            encodePic(bits_, window_.at(r.begin), len, r.picWidth, r.picPlanes, next);
        } else {
            encodeSound(bits_, window_.at(r.begin), len, r.mode.mode, next);
        }
    }

    // Held by reference, so the caller's options must outlive the coder. planner_ is constructed
    // from it and must stay declared after it.
    const EntryOptions& options_;
    Window& window_;
    Planner planner_;
    BitWriter bits_;
    SymbolWriter symbols_{bits_};
    DistanceHistory hist_;
    Run pending_;  // every entry starts in LZ77
    std::uint8_t deltaAcc_ = 0;
    std::uint64_t fed_ = 0;
};

}  // namespace

std::unique_ptr<EntryCoder> makeCoder(Method method, const EntryOptions& options, Window* window,
                                      std::uint64_t size) {
    // Only stored entries can do without a window; the other cases below dereference it.
    if (method != Method::Stored && !window) throw Error("a coder without a window");
    switch (method) {
    case Method::Stored: return std::make_unique<StoredCoder>(window);
    case Method::Lz77: return std::make_unique<Lz77Coder>(options, *window);
    case Method::Blocked: return std::make_unique<BlockedCoder>(options, *window, size);
    }
    return nullptr;
}

}  // namespace acewriter
