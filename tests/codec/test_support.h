// test_support.h - sinks, sources, a decode call and hex helpers for the
// codec tests.
#pragma once

#include "codec.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace codectest {

inline std::vector<std::uint8_t> hex(const std::string& s) {
    std::vector<std::uint8_t> out;
    int hi = -1;
    for (const char c : s) {
        int v;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        else continue;
        if (hi < 0) {
            hi = v;
        } else {
            out.push_back(static_cast<std::uint8_t>(hi * 16 + v));
            hi = -1;
        }
    }
    return out;
}

inline std::vector<std::uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Collects the output; can stop after a number of blocks.
class VectorSink : public unace::ByteSink {
public:
    unace::CodecStatus write(const std::uint8_t* p, std::size_t n) override {
        if (stopAfter >= 0 && calls >= static_cast<std::size_t>(stopAfter))
            return unace::CodecStatus::Stopped;
        ++calls;
        if (n > largest) largest = n;
        data.insert(data.end(), p, p + n);
        return unace::CodecStatus::Ok;
    }
    std::vector<std::uint8_t> data;
    std::size_t calls = 0;
    std::size_t largest = 0;
    long stopAfter = -1;
};

// Offers memory for the whole entry, of exactly its size, with a guard of
// known bytes after it; collects what it is handed like VectorSink.
class WholeSink : public unace::ByteSink {
public:
    static constexpr std::size_t kGuard = 256;
    static constexpr std::uint8_t kGuardByte = 0xA5;
    unace::CodecStatus write(const std::uint8_t* p, std::size_t n) override {
        if (p == memory.data() + data.size()) ++inPlace;
        data.insert(data.end(), p, p + n);
        return unace::CodecStatus::Ok;
    }
    std::uint8_t* whole(std::uint64_t size) override {
        memory.assign(static_cast<std::size_t>(size) + kGuard, kGuardByte);
        return memory.data();
    }
    // The guard as it was: nothing written past the entry.
    bool guardIntact() const {
        return memory.size() < kGuard ||
               std::all_of(memory.end() - kGuard, memory.end(),
                           [](std::uint8_t b) { return b == kGuardByte; });
    }
    std::vector<std::uint8_t> memory, data;
    std::size_t inPlace = 0;  // blocks handed out of the memory itself
};

// Hands out the bytes `step` at a time; can fail after `failAt` bytes.
// With `lend`, borrow() points into the source's own bytes instead of
// copying them.
class ChunkSource : public unace::ByteSource {
public:
    explicit ChunkSource(std::vector<std::uint8_t> d, std::size_t step = SIZE_MAX)
        : data_(std::move(d)), step_(step) {}
    unace::CodecStatus read(std::uint8_t* dst, std::size_t want, std::size_t& got) override {
        got = 0;
        if (pos_ >= failAt) return unace::CodecStatus::ReadError;
        std::size_t n = std::min<std::size_t>({want, step_, data_.size() - pos_});
        if (failAt != SIZE_MAX && pos_ + n > failAt) n = failAt - pos_;
        std::copy(data_.begin() + static_cast<long>(pos_),
                  data_.begin() + static_cast<long>(pos_ + n), dst);
        pos_ += n;
        got = n;
        return unace::CodecStatus::Ok;
    }
    unace::CodecStatus borrow(const std::uint8_t*& p, std::size_t want, std::size_t& got,
                              std::uint8_t* scratch) override {
        if (!lend) return ByteSource::borrow(p, want, got, scratch);
        const std::size_t start = pos_;
        const unace::CodecStatus st = read(scratch, want, got);
        p = data_.data() + start;
        return st;
    }
    std::size_t failAt = SIZE_MAX;
    bool lend = false;

private:
    std::vector<std::uint8_t> data_;
    std::size_t step_;
    std::size_t pos_ = 0;
};

struct Decoded {
    unace::CodecStatus status;
    std::vector<std::uint8_t> out;
};

// Decodes `size` bytes of an entry from `packed`, read `step` bytes at a time.
inline Decoded decode(unace::Decoder& d, int type, const std::vector<std::uint8_t>& packed,
                      std::uint64_t size, unsigned dictBits = 15, std::size_t step = SIZE_MAX) {
    ChunkSource src(packed, step);
    VectorSink sink;
    const unace::CodecStatus st = d.decodeEntry(type, dictBits, size, src, sink);
    return {st, sink.data};
}

}  // namespace codectest
