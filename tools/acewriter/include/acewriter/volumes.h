// volumes.h - where the volumes of an archive go, as they are written.
//
// The writer appends to the current volume and goes back only to fill in a
// header it wrote ahead (sizes and CRC are known once the entry's data is
// out), or to cut the set back to where an entry began (to store it after
// all). Files on disk, or buffers in memory for build().
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace acewriter {

class Output {
public:
    virtual ~Output() = default;
    // Starts volume number `count()`, empty.
    virtual void open() = 0;
    // Appends to the current (last) volume.
    virtual void write(const std::uint8_t* p, std::size_t n) = 0;
    // Overwrites bytes of volume k from offset on.
    virtual void patch(unsigned k, std::uint64_t offset,
                       const std::vector<std::uint8_t>& bytes) = 0;
    // Volume k becomes the last one, `size` bytes long.
    virtual void cut(unsigned k, std::uint64_t size) = 0;
    // Size of the current volume; number of volumes.
    virtual std::uint64_t size() const = 0;
    virtual unsigned count() const = 0;
};

class MemoryOutput : public Output {
public:
    void open() override { volumes_.emplace_back(); }
    void write(const std::uint8_t* p, std::size_t n) override;
    void patch(unsigned k, std::uint64_t offset, const std::vector<std::uint8_t>& bytes) override;
    void cut(unsigned k, std::uint64_t size) override;
    std::uint64_t size() const override { return volumes_.back().size(); }
    unsigned count() const override { return static_cast<unsigned>(volumes_.size()); }
    std::vector<std::vector<std::uint8_t>> take() { return std::move(volumes_); }

private:
    std::vector<std::vector<std::uint8_t>> volumes_;
};

// PATH, then PATH with .c00, .c01, ... (volumeName).
class FileOutput : public Output {
public:
    explicit FileOutput(std::string path) : path_(std::move(path)) {}
    void open() override;
    void write(const std::uint8_t* p, std::size_t n) override;
    void patch(unsigned k, std::uint64_t offset, const std::vector<std::uint8_t>& bytes) override;
    void cut(unsigned k, std::uint64_t size) override;
    std::uint64_t size() const override { return size_; }
    unsigned count() const override { return count_; }
    // Flushes and closes the last volume; the names of all of them.
    std::vector<std::string> close();
    // Removes every volume written (after a failure).
    void discard();

private:
    void closeCurrent();
    std::string path_;
    std::fstream file_;
    unsigned count_ = 0;
    std::uint64_t size_ = 0;
};

}  // namespace acewriter
