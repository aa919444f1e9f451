// convert.h - the entries of an archive written into a tar, zip or 7z file
// through libarchive's writer, and the file that takes it: a temporary file
// beside the output that replaces the output only once it is complete.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <sys/types.h>

struct archive;

namespace vekunace {

class ZstdFrames;
#if defined(_WIN32)
// Why the Windows build converts nothing.
extern const char kNoConversion[];
#endif

enum class Format { None, Tar, TarGz, TarXz, TarZst, Zip, SevenZip };

// The format a name of --format gives ("tar.gz", "zip"), or that a path's
// suffix gives (".tar.gz", ".tgz", ".zip"); None when there is none.
Format formatNamed(const std::string& name);
Format formatOfPath(const std::string& path);

// An entry's bytes until they are verified.
class Spool {
public:
    explicit Spool(std::size_t memoryLimit) : limit_(memoryLimit) {}
    ~Spool();
    Spool(const Spool&) = delete;
    Spool& operator=(const Spool&) = delete;

    bool append(const void* data, std::size_t size);  // false: no room (errno set)
    // Room in memory for what is to come, up to the bound.
    void reserve(std::uint64_t size) {
        memory_.reserve(static_cast<std::size_t>(size < limit_ ? size : limit_));
    }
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

// A file that appears under its name only complete: written unnamed in the
// folder of its name (a hidden named file where the file system has no
// unnamed files), then given a name and renamed over the target. A process
// killed meanwhile leaves the old target as it was and, on file systems
// with unnamed files, nothing else.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile() { discard(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // An existing target's permission bits are kept; a new file gets the
    // umask's.
    bool create(const std::string& path, std::string& error);
    int fd() const { return fd_; }
    bool commit(std::string& error);
    void discard();

private:
    std::string path_, folder_, named_;  // named_: the temporary's name, once it has one
    int fd_ = -1;
};

class ConvertOutput {
public:
    ConvertOutput();
    ~ConvertOutput();
    ConvertOutput(const ConvertOutput&) = delete;
    ConvertOutput& operator=(const ConvertOutput&) = delete;

    // Writes the format to `fd`. A non-empty `password` encrypts a zip with
    // AES-256; `threads` goes to the compressors that take it (xz, zstd).
    bool open(Format format, int fd, const std::string& password, unsigned threads,
              std::string& error);
    bool addDirectory(const std::string& name, std::int64_t mtime, std::uint32_t attributes,
                      std::string& error);
    bool addFile(const std::string& name, std::int64_t mtime, std::uint32_t attributes, Spool& data,
                 std::string& error);
    // An entry written as it comes: the header with the size, then the
    // bytes, then the end; all of `size` must be written.
    bool beginFile(const std::string& name, std::int64_t mtime, std::uint32_t attributes,
                   std::uint64_t size, std::string& error);
    bool write(const void* data, std::size_t size);
    bool endFile(std::string& error);
    // libarchive's text for the last failure.
    std::string errorText() const;
    // Completes the output; false with the reason when that failed.
    bool close(std::string& error);
    // Lets go of an output that will not be completed.
    void abandon();

private:
    bool header(const std::string& name, std::int64_t mtime, unsigned mode, std::uint64_t size,
                bool directory, std::string& error);

    static ssize_t writeFrames(::archive* a, void* self, const void* data, std::size_t size);
    static int closeFrames(::archive* a, void* self);

    ::archive* a_ = nullptr;
    // .tar.zst on several threads (the Windows build writes no output).
#if !defined(_WIN32)
    std::unique_ptr<ZstdFrames> frames_;
#endif
    bool abandoned_ = false;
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
