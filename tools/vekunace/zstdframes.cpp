// zstdframes.cpp - pieces compressed on worker threads, written in order.
#include "zstdframes.h"

#include <cerrno>

#include <unistd.h>
#include <zstd.h>

namespace vekunace {

namespace {

// Pieces of 4 MiB compress about as well as the whole stream, and keep
// every thread busy on a few hundred MiB.
constexpr std::size_t kPiece = 4 << 20;

// write() may take fewer bytes than offered, so the loop goes on from where it stopped, and
// repeats a call a signal interrupted. After false, errno is still that of the failed write.
bool writeAll(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

}  // namespace

ZstdFrames::ZstdFrames(int fd, unsigned threads, int level) : fd_(fd), level_(level) {
    current_.reserve(kPiece);
    // Zero threads becomes one, since without a worker writeDone(true) would wait forever.
    // threads_ is the last member, so the mutex and the queue exist before a worker starts.
    for (unsigned k = 0; k < (threads ? threads : 1); ++k)
        threads_.emplace_back([this] { work(); });
}

// Pieces no worker has taken are dropped, so finish() has to come first for a complete stream. A
// worker busy with a piece completes it before it sees stop_.
ZstdFrames::~ZstdFrames() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    ready_.notify_all();
    for (std::thread& t : threads_) t.join();
}

void ZstdFrames::work() {
    ZSTD_CCtx* cctx = ZSTD_createCCtx();
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        ready_.wait(lock, [&] { return stop_ || next_ < pieces_.size(); });
        if (stop_) break;
        Piece& p = pieces_[next_++];  // a deque keeps its elements in place
        // Compression runs without the lock. The piece belongs to this worker until done is set,
        // as writeDone() removes only finished pieces.
        lock.unlock();
        p.out.resize(ZSTD_compressBound(p.in.size()));
        const std::size_t n = cctx ? ZSTD_compressCCtx(cctx, p.out.data(), p.out.size(),
                                                       p.in.data(), p.in.size(), level_)
                                   : 0;
        lock.lock();
        p.failed = !cctx || ZSTD_isError(n);
        if (!p.failed) p.out.resize(n);
        // Assigning a new vector releases the input's memory, which clear() would keep while the
        // piece waits for its turn.
        p.in = std::vector<char>();
        p.done = true;
        done_.notify_all();
    }
    ZSTD_freeCCtx(cctx);
}

void ZstdFrames::submit() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pieces_.emplace_back();
        pieces_.back().in.swap(current_);
    }
    ready_.notify_one();
    // The swap left current_ with the new piece's empty buffer, so the space is reserved again.
    current_.reserve(kPiece);
}

// Writes the compressed pieces at the front; with `wait`, waits for the
// first one when it is not done.
bool ZstdFrames::writeDone(bool wait) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (pieces_.empty()) return true;
        if (!pieces_.front().done) {
            if (!wait) return true;
            done_.wait(lock, [&] { return pieces_.front().done; });
        }
        Piece piece = std::move(pieces_.front());
        pieces_.pop_front();
        // next_ is an index into the deque, and removing the front shifts every piece down by one:
        // 3 becomes 2 and still means the same piece.
        --next_;
        lock.unlock();
        if (piece.failed) return false;
        if (!writeAll(fd_, piece.out.data(), piece.out.size())) {
            // Kept because later calls may change errno before write() or finish() reports the
            // failure.
            errno_ = errno;
            return false;
        }
        lock.lock();
        // At most one wait per call; after that only pieces already finished are written.
        wait = false;
    }
}

bool ZstdFrames::write(const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0 && !failed_) {
        // current_ is always short of kPiece here, so n is at least 1. Writing 10 MiB into an
        // empty buffer submits two pieces and leaves 2 MiB for the next call.
        const std::size_t n = std::min(size, kPiece - current_.size());
        current_.insert(current_.end(), p, p + n);
        p += n;
        size -= n;
        if (current_.size() < kPiece) break;
        submit();
        // About a piece a thread in memory.
        std::size_t queued;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            queued = pieces_.size();
        }
        // With 4 threads, a fifth queued piece makes the caller wait for the front one, which
        // bounds the memory when input arrives faster than it is compressed.
        if (!writeDone(queued > threads_.size())) failed_ = true;
    }
    if (failed_ && errno_) errno = errno_;
    return !failed_;
}

bool ZstdFrames::finish() {
    // The last piece may be shorter than kPiece.
    if (!failed_ && !current_.empty()) submit();
    while (!failed_) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (pieces_.empty()) break;
        }
        // Each successful call removes at least the front piece, so the loop ends with an empty
        // queue or at the first failure.
        if (!writeDone(true)) failed_ = true;
    }
    if (failed_ && errno_) errno = errno_;
    return !failed_;
}

}  // namespace vekunace
