// volume.h - the files of an archive: reading one volume, naming and opening
// the next one, asking for it through the volume callback.
//
// Volumes are NAME.ACE (or a self-extractor), NAME.C00, NAME.C01 ... NAME.C99,
// NAME.100 ... NAME.999. Both letter cases are tried, the case of the current
// extension first; after .C99 both .100 and .C100 are tried.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "headers.h"
#include "unace.h"

namespace unace {

// A read-only file read at explicit offsets.
class InputFile {
public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    bool open(const std::string& path);
    bool readAt(std::uint64_t offset, void* dst, std::size_t n);
    std::uint64_t size() const { return size_; }

private:
    std::FILE* file_ = nullptr;
    std::uint64_t size_ = 0;
    std::uint64_t position_ = UINT64_MAX;  // where the stream stands; reads are mostly sequential
};

// One opened volume with its checked main header.
struct Volume {
    std::string path;
    InputFile file;
    MainHeader main;
    std::uint64_t firstBlock = 0;  // offset of the block after the main header
};

// Opens `path` and reads its main header. ACE_OK or ACE_ERR_OPEN,
// ACE_ERR_READ, ACE_ERR_NOT_ACE, ACE_ERR_BROKEN.
int32_t openVolume(const std::string& path, std::shared_ptr<Volume>& out);

// The names the volume after `path` may have, the most likely first; empty
// after NAME.999.
std::vector<std::string> nextVolumeNames(const std::string& path);

// The chain of volumes the walk has gone through.
class VolumeSet {
public:
    VolumeSet(std::shared_ptr<Volume> first, ACEChangeVolumeProc callback);

    const std::shared_ptr<Volume>& current() const { return current_; }

    enum class Next { Opened, NoMore, Stopped, Missing, Broken };

    // Moves on to the next volume. With `required` false a missing next
    // volume simply ends the set; with it true the callback is asked (state
    // ACE_VOLUME_ASK) until the volume is there or the answer is 0. A file
    // that is not the next volume of this set counts as missing.
    Next advance(bool required);

private:
    bool tryOpen(const std::vector<std::string>& names, std::shared_ptr<Volume>& out);

    std::shared_ptr<Volume> current_;
    ACEChangeVolumeProc callback_;
};

}  // namespace unace
