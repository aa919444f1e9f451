// convert.h - the entries of an archive written into a tar, zip or 7z file
// through libarchive's writer. Only verified data reaches the output: each
// entry is held (in memory up to a bound, then in an unnamed temporary file)
// until its CRC matched, and only then written.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

struct archive;

namespace vekunace {

// An entry's bytes until they are verified.
class Spool {
public:
    explicit Spool(std::size_t memoryLimit) : limit_(memoryLimit) {}
    ~Spool();
    Spool(const Spool&) = delete;
    Spool& operator=(const Spool&) = delete;

    bool append(const void* data, std::size_t size);  // false: no room (errno set)
    void reset();
    std::uint64_t size() const { return size_; }
    // Hands the bytes to `out` in pieces; false when it or a read failed.
    template <class Out>
    bool replay(Out&& out);

private:
    std::size_t limit_;
    std::vector<char> memory_;
    std::FILE* file_ = nullptr;  // the part beyond the limit
    std::uint64_t size_ = 0;
};

class ConvertOutput {
public:
    ConvertOutput() = default;
    ~ConvertOutput();
    ConvertOutput(const ConvertOutput&) = delete;
    ConvertOutput& operator=(const ConvertOutput&) = delete;

    // Whether the name's suffix picks a format we write.
    static bool knownFormat(const std::string& path);

    bool open(const std::string& path, std::string& error);
    bool addDirectory(const std::string& name, std::int64_t mtime, std::uint32_t attributes,
                      std::string& error);
    bool addFile(const std::string& name, std::int64_t mtime, std::uint32_t attributes, Spool& data,
                 std::string& error);
    // Completes the output; false with the reason when that failed.
    bool close(std::string& error);
    // Removes an output that cannot be completed.
    void discard();

private:
    bool header(const std::string& name, std::int64_t mtime, unsigned mode, std::uint64_t size,
                bool directory, std::string& error);

    ::archive* a_ = nullptr;
    std::string path_;
};

template <class Out>
bool Spool::replay(Out&& out) {
    if (!memory_.empty() && !out(memory_.data(), memory_.size())) return false;
    if (!file_) return true;
    if (std::fseek(file_, 0, SEEK_SET) != 0) return false;
    std::vector<char> buf(1 << 16);
    for (std::size_t n; (n = std::fread(buf.data(), 1, buf.size(), file_)) > 0;)
        if (!out(buf.data(), n)) return false;
    return !std::ferror(file_);
}

}  // namespace vekunace
