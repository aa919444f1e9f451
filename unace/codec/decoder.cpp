// decoder.cpp - Decoder: type 1 and type 2 entries, the run driver of
// type 2, output through the window, solid history.
//
// Everything an entry produces is appended to the window first (for DELTA
// and EXE the LZ77 bytes before their transform, as later matches expect).
// `mark_` is the window position up to which output has been handled; for
// modes 0 and 3..7 the bytes go to the sink straight from the window, for
// EXE and DELTA through a transform buffer. Entry offsets are window
// positions minus `start_`.
#include "codec.h"

#include "bitreader.h"
#include "delta.h"
#include "exe.h"
#include "lz77.h"
#include "pic.h"
#include "sound.h"

#include <algorithm>
#include <limits>
#include <new>
#include <vector>

namespace unace {
namespace {

constexpr std::size_t kInputSize = std::size_t{64} << 10;
constexpr std::size_t kMinWindow = std::size_t{512} << 10;
constexpr std::size_t kMaxWindow = std::size_t{4} << 20;
constexpr std::size_t kDefaultFlush = std::size_t{256} << 10;

bool isSound(unsigned mode) { return mode >= kModeSound8 && mode <= kModeSound32B; }

std::size_t roundUpPow2(std::size_t n) {
    std::size_t p = 1;
    while (p < n) p <<= 1;
    return p;
}

}  // namespace

struct Decoder::Impl {
    Window win;
    Lz77 lz;
    Delta delta;
    Sound sound;
    Pic pic;
    std::unique_ptr<std::uint8_t[]> input;
    std::vector<std::uint8_t> exeBuf;
    std::size_t flush = kDefaultFlush;

    // Per entry.
    ByteSink* sink = nullptr;
    std::uint64_t start_ = 0;
    std::uint64_t end_ = 0;
    std::uint64_t mark_ = 0;
    std::size_t block_ = 0;
    ModeRecord mode_;

    CodecStatus prepare(unsigned dictBits);
    CodecStatus decodeType1(BitReader& bits);
    CodecStatus decodeType2(BitReader& bits);
    CodecStatus switchMode(BitReader& bits, const ModeRecord& next);
    CodecStatus deltaBlock(BitReader& bits, ModeRecord& next, bool& gotRecord);
    CodecStatus emitPlain(bool all);
    enum class ExeCut { Open, RunEnd, EntryEnd };
    CodecStatus emitExe(ExeCut cut);
    CodecStatus write(const std::uint8_t* p, std::size_t n);
    CodecStatus finish(const BitReader& bits);
    // After each run, before its output goes out: a failed source, or a
    // stream decoded more than a word past its end (zeros, not data).
    static CodecStatus checkInput(const BitReader& bits) {
        if (bits.status() != CodecStatus::Ok) return bits.status();
        return bits.overrun() ? CodecStatus::Truncated : CodecStatus::Ok;
    }
    // Runs stop here to hand out a block. Between runs less than a block is
    // pending (EXE may keep four bytes more), and a run always decodes at
    // least one symbol. The pending bytes stay in the window.
    std::uint64_t softLimit() {
        win.pin(mark_);
        return std::min(end_, std::max(mark_ + block_, win.total() + 1));
    }
};

CodecStatus Decoder::Impl::prepare(unsigned dictBits) {
    const std::size_t dict = std::size_t{1} << dictBits;
    const std::size_t forFlush = std::min(kMaxWindow, roundUpPow2(2 * std::min(flush, kMaxWindow)));
    if (!win.reserve(std::max({dict, kMinWindow, forFlush}))) return CodecStatus::NoMemory;
    block_ = std::min(flush, win.capacity() / 2);
    if (!input) {
        input.reset(new (std::nothrow) std::uint8_t[kInputSize + BitReader::kSlack]);
        if (!input) return CodecStatus::NoMemory;
    }
    return CodecStatus::Ok;
}

CodecStatus Decoder::Impl::write(const std::uint8_t* p, std::size_t n) {
    while (n) {
        const std::size_t k = std::min(n, block_);
        const CodecStatus st = sink->write(p, k);
        if (st != CodecStatus::Ok) return st;
        p += k;
        n -= k;
    }
    return CodecStatus::Ok;
}

// Hands out the pending window bytes as they are: whole blocks only, unless
// `all`.
CodecStatus Decoder::Impl::emitPlain(bool all) {
    auto n = static_cast<std::size_t>(win.total() - mark_);
    if (!all) n -= n % block_;
    const CodecStatus st = win.emit(mark_, n, *sink, block_);
    mark_ += n;
    return st;
}

CodecStatus Decoder::Impl::emitExe(ExeCut cut) {
    const auto n = static_cast<std::size_t>(win.total() - mark_);
    if (exeBuf.size() < n) exeBuf.resize(n);
    std::uint8_t* buf = exeBuf.data();
    win.copyOut(mark_, buf, n);
    const std::size_t scanned = exeUndo(buf, n, mark_ - start_, mode_.exeParam);
    std::size_t done = scanned;
    if (cut == ExeCut::EntryEnd) done = n;
    if (cut == ExeCut::RunEnd) done = exeHeldFrom(buf, n, scanned);
    mark_ += done;
    return write(buf, done);
}

CodecStatus Decoder::Impl::decodeType1(BitReader& bits) {
    ModeRecord unused;
    bool gotRecord = false;
    while (win.total() < end_) {
        CodecStatus st = lz.run(bits, win, softLimit(), end_, false, unused, gotRecord);
        if (st == CodecStatus::Ok) st = checkInput(bits);
        if (st == CodecStatus::Ok) st = emitPlain(false);
        if (st != CodecStatus::Ok) return st;
    }
    return finish(bits);
}

CodecStatus Decoder::Impl::switchMode(BitReader& bits, const ModeRecord& next) {
    const unsigned old = mode_.mode;
    // Pending bytes of a plain run go out before a transform could touch
    // them. Bytes an EXE run held back go out as they are unless an LZ77
    // run follows to take them.
    if (old != kModeExe || (next.mode != kModeLz77 && next.mode != kModeExe)) {
        const CodecStatus st = emitPlain(true);
        if (st != CodecStatus::Ok) return st;
    }
    if (next.mode != old) {
        if (isSound(next.mode)) sound.start(next.mode);
        if (next.mode == kModePic) {
            const CodecStatus st = pic.start(bits);
            if (st != CodecStatus::Ok) return st;
        }
    }
    if (isSound(next.mode)) sound.startRun();
    mode_ = next;
    return CodecStatus::Ok;
}

CodecStatus Decoder::Impl::deltaBlock(BitReader& bits, ModeRecord& next, bool& gotRecord) {
    const std::size_t n = mode_.deltaLen;
    if (n == 0) return CodecStatus::Corrupt;
    const std::uint64_t blockStart = win.total();
    win.pin(mark_);
    const std::uint64_t limit = blockStart + std::min<std::uint64_t>(n, end_ - blockStart);
    CodecStatus st = lz.run(bits, win, limit, limit, true, next, gotRecord);
    if (st == CodecStatus::Ok) st = checkInput(bits);
    if (st != CodecStatus::Ok) return st;
    const std::uint64_t produced = win.total() - blockStart;
    if (produced == 0) return CodecStatus::Ok;  // the record that closes a block
    if (produced != n) return bits.failure(CodecStatus::Corrupt);
    std::uint8_t* raw = delta.rawBuffer();
    win.copyOut(blockStart, raw, n);
    const std::uint8_t* out = delta.undo(raw, n, mode_.deltaDist);
    if (!out) return CodecStatus::Corrupt;
    mark_ = win.total();
    return write(out, n);
}

CodecStatus Decoder::Impl::decodeType2(BitReader& bits) {
    mode_ = ModeRecord{};
    delta.startEntry();
    ModeRecord next;
    bool pending = false;
    while (win.total() < end_) {
        CodecStatus st = CodecStatus::Ok;
        if (pending) {
            pending = false;
            st = switchMode(bits, next);
            if (st != CodecStatus::Ok) return st;
        }
        bool gotRecord = false;
        switch (mode_.mode) {
        case kModeLz77:
        case kModeExe: st = lz.run(bits, win, softLimit(), end_, true, next, gotRecord); break;
        case kModeDelta: st = deltaBlock(bits, next, gotRecord); break;
        case kModePic: st = pic.run(bits, win, softLimit(), end_, next, gotRecord); break;
        default: st = sound.run(bits, win, softLimit(), next, gotRecord); break;
        }
        if (st == CodecStatus::Ok) st = checkInput(bits);
        if (st == CodecStatus::Ok && mode_.mode != kModeDelta)
            st = mode_.mode == kModeExe ? emitExe(gotRecord ? ExeCut::RunEnd : ExeCut::Open)
                                        : emitPlain(false);
        if (st != CodecStatus::Ok) return st;
        pending = gotRecord;
    }
    return finish(bits);
}

// The entry is complete: the last output goes out unless its bits ran past
// the end of the data.
CodecStatus Decoder::Impl::finish(const BitReader& bits) {
    CodecStatus st = checkInput(bits);
    if (st == CodecStatus::Ok && bits.pastEnd()) st = CodecStatus::Truncated;
    if (st != CodecStatus::Ok) return st;
    return mode_.mode == kModeExe ? emitExe(ExeCut::EntryEnd) : emitPlain(true);
}

Decoder::Decoder() : impl_(std::make_unique<Impl>()) {}
Decoder::~Decoder() = default;

void Decoder::resetHistory() { impl_->win.clear(); }

void Decoder::setFlushSize(std::size_t bytes) { impl_->flush = std::max<std::size_t>(bytes, 1); }
std::size_t Decoder::flushSize() const { return impl_->flush; }

void Decoder::appendHistory(const std::uint8_t* data, std::size_t n) {
    Window& win = impl_->win;
    // Keep everything a later match could reach.
    const std::size_t need =
        static_cast<std::size_t>(std::min<std::uint64_t>(win.history() + n, kMaxWindow));
    if (!win.reserve(std::max({need, kMinWindow, win.capacity()}))) {
        if (win.capacity() == 0) return;
    }
    win.pin(win.total());
    win.append(data, n);
}

CodecStatus Decoder::decodeEntry(int compType, unsigned dictBits, std::uint64_t size,
                                 ByteSource& in, ByteSink& out) {
    if (compType != 1 && compType != 2) return CodecStatus::Unsupported;
    if (dictBits < 10 || dictBits > kMaxDictionaryBits) return CodecStatus::Unsupported;
    if (size == 0) return CodecStatus::Ok;
    Impl& d = *impl_;
    CodecStatus st = d.prepare(dictBits);
    if (st != CodecStatus::Ok) return st;
    if (size > std::numeric_limits<std::uint64_t>::max() / 2 - d.win.total())
        return CodecStatus::Unsupported;

    // An LZ77 entry that starts a chain may go straight into the sink's
    // memory: its matches reach only into the entry itself. (Type 2 keeps
    // bytes the sink never sees, before their transform, in the window.)
    // However the call ends, the history a solid entry after this one may
    // reach goes back into the window's own buffer before the sink's
    // memory can go.
    struct Release {
        Window& win;
        ~Release() { win.release(); }
    } release{d.win};
    if (compType == 1 && d.win.total() == 0 && size <= std::numeric_limits<std::size_t>::max()) {
        if (std::uint8_t* whole = out.whole(size))
            d.win.adopt(whole, static_cast<std::size_t>(size));
    }
    BitReader bits(in, d.input.get(), kInputSize);
    d.sink = &out;
    d.start_ = d.win.total();
    d.end_ = d.start_ + size;
    d.mark_ = d.start_;
    d.lz.startEntry();
    d.mode_ = ModeRecord{};
    return compType == 1 ? d.decodeType1(bits) : d.decodeType2(bits);
}

}  // namespace unace
