// entrydata.h - the bytes of one entry on their way through the codec:
// packed pieces in (joined across volumes, decrypted), unpacked blocks out
// (checksummed, counted, reported to the progress callback).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "codec.h"
#include "unace.h"
#include "volume.h"

namespace unace {

// One piece of an entry's packed data in one volume.
struct Piece {
    std::shared_ptr<Volume> volume;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

// The packed data of all pieces as one stream; decrypted when a cipher is
// given (the CBC chain runs across pieces). The caller has checked that an
// encrypted total is a multiple of 8. The file of a piece read to its end
// is closed unless it is the last piece's (where the walk stands), so a
// split entry keeps at most two volumes open.
class PieceSource final : public ByteSource {
public:
    PieceSource(const std::vector<Piece>& pieces, Cipher* cipher);
    CodecStatus read(std::uint8_t* dst, std::size_t want, std::size_t& got) override;

private:
    // Steps over the pieces read to their end; false after the last.
    bool nextPiece();
    // Reads from the pieces into dst + got until `want` or their end; false
    // on a read error.
    bool readPieces(std::uint8_t* dst, std::size_t want, std::size_t& got);
    bool refill();  // the buffer, decrypted (with a cipher only)

    const std::vector<Piece>& pieces_;
    Cipher* cipher_;
    std::size_t piece_ = 0;
    std::uint64_t inPiece_ = 0;
    std::unique_ptr<std::uint8_t[]> buffer_;  // with a cipher only
    std::size_t bufPos_ = 0, bufLen_ = 0;
    bool failed_ = false;
};

// Unpacked blocks: CRC and count, then the file (or nothing, for a test),
// then the progress callback, whose 0 stops the entry.
class EntrySink final : public ByteSink {
public:
    // `progress` may be null.
    EntrySink(ByteSink* out, const Callbacks* progress, std::uint32_t& blockCounter)
        : out_(out),
          progress_(progress && progress->hasProgress() ? progress : nullptr),
          blockCounter_(blockCounter) {}
    CodecStatus write(const std::uint8_t* data, std::size_t n) override;
    std::uint8_t* whole(std::uint64_t size) override { return out_ ? out_->whole(size) : nullptr; }

    std::uint32_t crc() const { return crc_; }
    std::uint64_t count() const { return count_; }

private:
    ByteSink* out_;
    const Callbacks* progress_;
    std::uint32_t& blockCounter_;
    std::uint32_t crc_ = 0xFFFFFFFFu;
    std::uint64_t count_ = 0;
};

// Copies a stored entry of `size` bytes from `in` to `out` in blocks of
// `blockSize`, adding them to `history` when one is given (solid archives).
CodecStatus copyStored(std::uint64_t size, std::size_t blockSize, ByteSource& in, ByteSink& out,
                       Decoder* history);

}  // namespace unace
