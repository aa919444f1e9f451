// entrydata.cpp - piece stream, checksumming sink, stored copy.
#include "entrydata.h"

#include <algorithm>
#include <cstring>

namespace unace {

namespace {
constexpr std::size_t kReadBuffer = 64 * 1024;  // a multiple of the cipher block
}

// Holds `pieces` by reference: the vector must outlive this object and stay unchanged while it is
// read.
PieceSource::PieceSource(const std::vector<Piece>& pieces, Cipher* cipher)
    : pieces_(pieces), cipher_(cipher) {
    if (cipher_) buffer_.reset(new std::uint8_t[kReadBuffer]);
}

bool PieceSource::nextPiece() {
    // A loop rather than a single test, so that pieces of size zero are stepped over as well.
    while (piece_ < pieces_.size() && inPiece_ == pieces_[piece_].size) {
        if (piece_ + 1 < pieces_.size()) pieces_[piece_].volume->file.close();
        ++piece_;
        inPiece_ = 0;
    }
    return piece_ < pieces_.size();
}

// Running out of pieces is not an error: the result is then true with got below want. `got` is
// added to, so the caller sets it to zero first.
bool PieceSource::readPieces(std::uint8_t* dst, std::size_t want, std::size_t& got) {
    while (got < want && nextPiece()) {
        const Piece& p = pieces_[piece_];
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(p.size - inPiece_, want - got));
        if (!p.volume->file.readAt(p.offset + inPiece_, dst + got, n)) {
            failed_ = true;
            return false;
        }
        got += n;
        inPiece_ += n;
    }
    return true;
}

// Fills the buffer completely unless the data ends, so that it always holds
// whole cipher blocks.
bool PieceSource::refill() {
    bufPos_ = bufLen_ = 0;
    // After a failure bufLen_ may count bytes that are still encrypted; failed_ keeps later read()
    // calls from handing them out.
    if (!readPieces(buffer_.get(), kReadBuffer, bufLen_)) return false;
    if (bufLen_) cipher_->decrypt(buffer_.get(), bufLen_ & ~std::size_t{7});
    return true;
}

CodecStatus PieceSource::read(std::uint8_t* dst, std::size_t want, std::size_t& got) {
    got = 0;
    if (failed_) return CodecStatus::ReadError;
    // Straight from the volume (its own buffer serves the short reads).
    if (!cipher_) return readPieces(dst, want, got) ? CodecStatus::Ok : CodecStatus::ReadError;
    while (got < want) {
        if (bufPos_ == bufLen_) {
            if (!refill()) return CodecStatus::ReadError;
            // End of the data: Ok with fewer bytes than asked for, or with none.
            if (bufLen_ == 0) break;
        }
        const std::size_t n = std::min(want - got, bufLen_ - bufPos_);
        std::memcpy(dst + got, buffer_.get() + bufPos_, n);
        bufPos_ += n;
        got += n;
    }
    return CodecStatus::Ok;
}

// CRC and count include a block even when writing it fails or the callback stops the entry. The
// callback runs last, so a block it stops at has already been written.
CodecStatus EntrySink::write(const std::uint8_t* data, std::size_t n) {
    crc_ = aceCrc32(data, n, crc_);
    count_ += n;
    if (out_) {
        const CodecStatus st = out_->write(data, n);
        if (st != CodecStatus::Ok) return st;
    }
    if (progress_ && progress_->processData(blockCounter_++, static_cast<int32_t>(n)) == 0)
        return CodecStatus::Stopped;
    return CodecStatus::Ok;
}

// blockSize must be above zero, or `size` would never shrink. With 600000 bytes and blocks of
// 262144, the sink gets 262144, 262144 and 75712.
CodecStatus copyStored(std::uint64_t size, std::size_t blockSize, ByteSource& in, ByteSink& out,
                       Decoder* history) {
    const std::size_t bufSize = static_cast<std::size_t>(std::min<std::uint64_t>(size, blockSize));
    std::unique_ptr<std::uint8_t[]> buf(new std::uint8_t[bufSize ? bufSize : 1]);
    std::uint8_t* block = buf.get();
    while (size > 0) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size, blockSize));
        std::size_t got = 0;
        // A source may return less than asked for, so the block is filled first. If the data ends
        // early, the partial block is dropped and Truncated returned.
        while (got < want) {
            std::size_t n = 0;
            const CodecStatus st = in.read(block + got, want - got, n);
            if (st != CodecStatus::Ok) return st;
            if (n == 0) return CodecStatus::Truncated;
            got += n;
        }
        // Before the write, so the block is in the history even if the sink then fails or stops.
        if (history) history->appendHistory(block, got);
        const CodecStatus st = out.write(block, got);
        if (st != CodecStatus::Ok) return st;
        size -= got;
    }
    return CodecStatus::Ok;
}

}  // namespace unace
