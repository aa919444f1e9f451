// zstdframes.h - zstd compression on several threads: the stream is cut
// into pieces that are compressed as independent frames side by side and
// written in order. Concatenated frames are one valid zstd stream.
//
// The static zstd library the tool is linked with compresses on one thread
// only; this gives `c` to .tar.zst the threads of -j.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace vekunace {

class ZstdFrames {
public:
    ZstdFrames(int fd, unsigned threads, int level);
    ~ZstdFrames();
    ZstdFrames(const ZstdFrames&) = delete;
    ZstdFrames& operator=(const ZstdFrames&) = delete;

    // False once compressing or writing failed (errno set for a write).
    bool write(const void* data, std::size_t size);
    // Compresses and writes what is left; false when anything failed.
    bool finish();

private:
    struct Piece {
        std::vector<char> in, out;
        bool done = false;
        bool failed = false;
    };
    void submit();
    bool writeDone(bool wait);
    void work();

    int fd_;
    int level_;
    std::vector<char> current_;
    std::mutex mutex_;
    std::condition_variable ready_, done_;
    std::deque<Piece> pieces_;  // in stream order; the first ones compressed
    std::size_t next_ = 0;      // the first piece no worker has taken
    bool stop_ = false;
    bool failed_ = false;
    int errno_ = 0;
    std::vector<std::thread> threads_;
};

}  // namespace vekunace
