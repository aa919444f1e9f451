// window.cpp - the sliding buffer under the match finder.
#include "acewriter/window.h"

#include "acewriter/acewriter.h"

#include <algorithm>
#include <cstring>

namespace acewriter {

Window::Window(const std::vector<std::uint8_t>& history, std::uint64_t entrySize, unsigned dictBits,
               unsigned keepBits, Level level)
    : keep_(std::size_t{1} << std::max(keepBits, dictBits)), dictBits_(dictBits), level_(level) {
    const std::uint64_t total = history.size() + entrySize;
    const std::uint64_t bounded = 2 * keep_ + 2 * kChunk;
    buf_.resize(static_cast<std::size_t>(entrySize ? std::min(total, bounded) : bounded));
    std::copy(history.begin(), history.end(), buf_.begin());
    len_ = history.size();
    origin_ = static_cast<std::int64_t>(len_);
    finder_ = std::make_unique<MatchFinder>(buf_.data(), len_, buf_.size(), dictBits, level);
    // No match reaches further back than the dictionary.
    const std::size_t dict = std::size_t{1} << dictBits;
    finder_->skipTo(len_ > dict ? len_ - dict : 0);
    finder_->insertUpTo(len_);
}

std::uint8_t* Window::append(std::size_t n, std::uint64_t keepFrom) {
    if (len_ + n > buf_.size()) {
        // Only a bounded buffer gets here, and then keep_ is a multiple of
        // the finder's ring, so the slide leaves its links in place.
        const std::size_t from = index(keepFrom);
        const std::size_t drop = from > keep_ ? (from - keep_) / keep_ * keep_ : 0;
        if (drop == 0 || len_ - drop + n > buf_.size()) throw Error("window overflow");
        std::memmove(buf_.data(), buf_.data() + drop, len_ - drop);
        len_ -= drop;
        origin_ -= static_cast<std::int64_t>(drop);
        finder_->slide(drop);
    }
    std::uint8_t* p = buf_.data() + len_;
    len_ += n;
    finder_->resize(buf_.data(), len_);
    return p;
}

std::vector<std::uint8_t> Window::tail(std::size_t n) const {
    const std::size_t k = std::min(n, len_);
    return std::vector<std::uint8_t>(buf_.begin() + static_cast<std::ptrdiff_t>(len_ - k),
                                     buf_.begin() + static_cast<std::ptrdiff_t>(len_));
}

}  // namespace acewriter
