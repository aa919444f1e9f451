// volume.h - the files of an archive: reading one volume, naming and opening
// the next one, asking for it through the volume callback.
//
// Volumes are NAME.ACE (or a self-extractor), NAME.C00, NAME.C01 ... NAME.C99,
// NAME.100 ... NAME.999. Both letter cases are tried, the case of the current
// extension first; after .C99 both .100 and .C100 are tried.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "headers.h"
#include "unace.h"

namespace unace {

// The callbacks of an open archive: the plain ones of ACEOpenArchive or the
// ones with a user pointer of ACEOpenArchiveEx (these win when both are set).
// A callback that closed the archive's handle gets the answer "stop",
// whatever it returned: the call it interrupted ends with ACE_STOP.
struct Callbacks {
    ACEChangeVolumeProc volume = nullptr;
    ACEProcessDataProc progress = nullptr;
    ACEChangeVolumeProcEx volumeEx = nullptr;
    ACEProcessDataProcEx progressEx = nullptr;
    void* user = nullptr;
    const std::atomic<bool>* closing = nullptr;  // set once the handle is closed

    bool hasVolume() const { return volume || volumeEx; }
    bool hasProgress() const { return progress || progressEx; }
    int32_t changeVolume(const char* name, int32_t state) const {
        const int32_t r = volumeEx ? volumeEx(user, name, state) : volume(name, state);
        return closed() ? 0 : r;
    }
    int32_t processData(std::uint32_t block, int32_t size) const {
        const int32_t r = progressEx ? progressEx(user, block, size) : progress(block, size);
        return closed() ? 0 : r;
    }
    bool closed() const { return closing && closing->load(); }
};

// The operating system's text for an errno value.
std::string systemErrorText(int err);

// Clears memory that held a secret, in a way the compiler keeps.
void wipeMemory(void* data, std::size_t size);

// A read-only regular file read at explicit offsets. It may be closed while
// it is not needed; the next read opens it again and checks that the path
// still names the same file.
class InputFile {
public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    enum class Opened { Ok, Missing, NotRegular, Failed };
    // Opens without blocking (a FIFO or a device is not read at all).
    Opened open(const std::string& path);
    bool readAt(std::uint64_t offset, void* dst, std::size_t n);
    std::uint64_t size() const { return size_; }
    // Gives the descriptor back; the path and size are kept.
    void close();
    // What failed last: an open (also the open again of a closed file, which
    // runs out of descriptors like any other) or a read; error() is its
    // errno value.
    enum class Failure { None, Open, Read };
    Failure failure() const { return failure_; }
    int error() const { return error_; }
    // "cannot open PATH: reason" or "cannot read PATH: reason", "" for none.
    std::string failureText() const;

private:
    Opened openFile();
    // The system's part of an open (extract.cpp, platform_win32.cpp): on Ok
    // file_ is the stream, `id` what tells this file from another.
    struct Identity {
        std::uint64_t device = 0, inode = 0, size = 0;
    };
    Opened openDescriptor(Identity& id);

    std::string path_;
    std::FILE* file_ = nullptr;
    bool readStream(std::uint64_t offset, void* dst, std::size_t n);

    static constexpr std::size_t kBufferSize = 64 * 1024;
    std::unique_ptr<char[]> buffer_;  // bytes [bufferStart_, + bufferLength_) of the file
    std::uint64_t bufferStart_ = 0;
    std::size_t bufferLength_ = 0;
    std::uint64_t size_ = 0;
    std::uint64_t device_ = 0, inode_ = 0;
    bool known_ = false;  // device_ and inode_ hold the file first opened
    int error_ = 0;
    Failure failure_ = Failure::None;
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
// ACE_ERR_READ, ACE_ERR_NOT_ACE (also for anything but a regular file),
// ACE_ERR_BROKEN; `reason` gets the system's text for an open that failed,
// `missing` whether that was because nothing has that name.
int32_t openVolume(const std::string& path, std::shared_ptr<Volume>& out,
                   std::string* reason = nullptr, bool* missing = nullptr);

// The names the volume after `path` may have, the most likely first; empty
// after NAME.999.
std::vector<std::string> nextVolumeNames(const std::string& path);

// The chain of volumes the walk has gone through.
class VolumeSet {
public:
    VolumeSet(std::shared_ptr<Volume> first, const Callbacks* callbacks);

    const std::shared_ptr<Volume>& current() const { return current_; }

    enum class Next { Opened, NoMore, Stopped, Missing, Broken, OpenFailed };

    // Moves on to the next volume; the file of the one left is closed (it is
    // opened again if a piece in it is read). With `required` false a
    // missing next volume simply ends the set; with it true the callback is
    // asked (state ACE_VOLUME_ASK) until the volume is there or the answer
    // is 0. A file that is not the next volume of this set counts as
    // missing; one that exists but cannot be opened gives OpenFailed, and
    // reason() says why.
    Next advance(bool required);
    const std::string& reason() const { return reason_; }

private:
    enum class Tried { Opened, Missing, Failed };
    Tried tryOpen(const std::vector<std::string>& names, std::shared_ptr<Volume>& out);

    std::shared_ptr<Volume> current_;
    const Callbacks* callbacks_;
    std::string reason_;
};

}  // namespace unace
