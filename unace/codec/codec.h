// codec.h - the boundary between the archive layer and the decoders.
//
// The archive layer (headers, volumes, extraction) hands the decoders the
// packed bytes of one entry through a ByteSource, already joined across
// volumes and already decrypted, and takes the unpacked bytes through a
// ByteSink. Nothing here knows files, volumes or the C interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace unace {

enum class CodecStatus {
    Ok,
    Corrupt,      // the bit stream is invalid (bad table, distance, mode ...)
    Truncated,    // the packed data ended before the entry was complete
    Unsupported,  // compression type or dictionary size this reader refuses
    NoMemory,     // the window could not be allocated
    Stopped,      // the sink asked to stop
    ReadError,    // the source failed (I/O, missing volume)
    WriteError,   // the sink failed (disk full ...)
};

// Packed bytes of one entry.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Fills dst with up to `want` bytes and stores the count in `got`.
    // Ok with got == 0 means the entry's packed data has ended.
    virtual CodecStatus read(std::uint8_t* dst, std::size_t want, std::size_t& got) = 0;
    // The same bytes without a copy where the source holds them in memory
    // already: `data` points at `got` (at most `want`) of them, valid until
    // the next call. This default reads them into `scratch` (room for
    // `want`) and points there.
    virtual CodecStatus borrow(const std::uint8_t*& data, std::size_t want, std::size_t& got,
                               std::uint8_t* scratch) {
        data = scratch;
        return read(scratch, want, got);
    }
};

// Unpacked bytes of one entry, delivered in blocks of the decoder's choosing
// (at most Decoder::flushSize() bytes each). Anything but Ok ends decoding
// and is returned by decodeEntry as it is.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual CodecStatus write(const std::uint8_t* data, std::size_t n) = 0;
    // Memory of the sink's that takes the whole entry (`size` bytes), which
    // the decoder may write the entry into as it decodes it instead of into
    // its own window; null (the default) where there is none. Either way
    // the bytes then come through write(), from that memory when it was
    // used (data is where they already are: nothing to copy).
    virtual std::uint8_t* whole(std::uint64_t /*size*/) { return nullptr; }
};

// Decoder for compression types 1 (LZ77, format 1.0) and 2 (blocked, 2.0).
// One object per archive: in a solid archive the window carries over from
// entry to entry; everything else is reset per entry.
class Decoder {
public:
    Decoder();
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // Forgets the history: the next entry starts a new chain.
    void resetHistory();

    // Decodes exactly `size` bytes of an entry of type 1 or 2 whose
    // dictionary is 2^dictBits bytes (10..22; anything else is Unsupported).
    CodecStatus decodeEntry(int compType, unsigned dictBits, std::uint64_t size, ByteSource& in,
                            ByteSink& out);

    // Adds bytes produced outside the decoder (stored entries of a solid
    // archive) to the history.
    void appendHistory(const std::uint8_t* data, std::size_t n);

    // Size of the blocks handed to the sink.
    void setFlushSize(std::size_t bytes);
    std::size_t flushSize() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Decodes an archive or entry comment (the compressed bytes of the header).
// Returns nothing when the bytes are not a valid comment.
std::optional<std::string> decodeComment(const std::uint8_t* data, std::size_t n);

// ACE's CBC Blowfish with the key derived from a password (at most 50 bytes
// count). The chaining value starts at zero; reset() starts a new entry.
// The key material is wiped on destruction.
class Cipher {
public:
    explicit Cipher(std::string_view password);
    ~Cipher();
    Cipher(const Cipher&) = delete;
    Cipher& operator=(const Cipher&) = delete;

    void reset();
    // Decrypts, or encrypts (for the archive writer), n bytes in place;
    // n is a multiple of 8. The chaining value carries over between calls.
    void decrypt(std::uint8_t* data, std::size_t n);
    void encrypt(std::uint8_t* data, std::size_t n);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// ACE CRC-32: reflected 0xEDB88320, register starts at 0xFFFFFFFF, no final
// inversion. Pass the previous value to continue over several buffers.
std::uint32_t aceCrc32(const void* data, std::size_t n, std::uint32_t crc = 0xFFFFFFFFu);
inline std::uint16_t aceCrc16(const void* data, std::size_t n) {
    return static_cast<std::uint16_t>(aceCrc32(data, n) & 0xFFFFu);
}

}  // namespace unace
