// extract.h - writing entries below a destination folder, and nowhere else.
//
// Every path is resolved from a descriptor of the destination, one component
// at a time, without following symbolic links: an existing link on the way
// makes the name unsafe. The folders reached that way, and those on the way
// to them, are kept open in a small cache (the least recently used one off
// the current path goes first), so the next file in the same folder, or in
// a folder beside it, is created relative to a held descriptor instead of
// walking the path again. In a folder it made itself the cache knows which
// names it put there: any other name is made without asking the system
// whether it exists.
//
// A file is written into an unnamed temporary file in its target's folder
// (O_TMPFILE) and linked under its name only once its CRC matched; an
// existing target is replaced by a rename. So a failed entry, or a process
// killed at any moment, never leaves a partial file under its name and never
// damages an existing one. Where the file system refuses unnamed files, a
// named temporary file beside the target takes its place.
//
// extract.cpp does this with POSIX calls, platform_win32.cpp with Windows'
// own; the rest of the Destination (times, records) is in destination.cpp.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "codec.h"

namespace unace {

// Seconds since 1970 of a DOS date and time in local time; an invalid value
// gives 1980-01-01 00:00:00.
std::int64_t dosTimeToUnix(std::uint32_t dosTime);

class FileWriter;

// The first `count` components joined with '/' (into `out`, reusing it).
std::string joinComponents(const std::vector<std::string>& components, std::size_t count);
void joinComponents(const std::vector<std::string>& components, std::size_t count,
                    std::string& out);

// A held folder or an open file: a descriptor, or a Windows handle.
#if defined(_WIN32)
using NativeHandle = void*;
inline NativeHandle const kNoHandle = reinterpret_cast<void*>(-1);
#else
using NativeHandle = int;
constexpr NativeHandle kNoHandle = -1;
#endif
void closeHandle(NativeHandle h);

// The destination folders of one archive: held descriptors, the directory
// times to set at the end, and the system's reason for the last failure.
class Destination {
public:
    Destination() = default;
    ~Destination();
    Destination(const Destination&) = delete;
    Destination& operator=(const Destination&) = delete;

    // Creates the directory `components` below `dest` (and its missing
    // parents). ACE_OK, ACE_ERR_UNSAFE_NAME (a link on the way) or
    // ACE_ERR_CREATE.
    int32_t makeDirectory(const std::string& dest, const std::vector<std::string>& components);

    // Prepares the parent folders and the temporary file of the file
    // `components`. With `replace` false an existing target gives
    // ACE_ERR_EXISTS. The writer is used before the next call on this object.
    int32_t createFile(const std::string& dest, const std::vector<std::string>& components,
                       bool replace, std::unique_ptr<FileWriter>& out);

    // Remembers the time of an extracted directory, to be set by
    // finish(); one record per distinct directory, the first time wins.
    void rememberDirectoryTime(const std::string& dest, const std::vector<std::string>& components,
                               std::uint32_t dosTime);
    std::size_t directoryTimeRecords() const { return times_.size(); }

    // Sets the remembered directory times (creating files inside changed
    // them), deepest last-made first, and closes every held folder.
    void finish();

    // The system's text for the last failure to create or write, or "".
    const std::string& reason() const { return reason_; }
    void clearReason() { reason_.clear(); }

    // Plain file calls only (ACE_EXTRACT_PLAIN_CALLS) for the files created
    // from now on.
    void setPlainCalls(bool plain) { plain_ = plain; }

    // dosTimeToUnix, with the start of each local hour remembered.
    std::int64_t unixTime(std::uint32_t dosTime);

private:
    friend class FileWriter;

    // The folder components[0, count) below dest, opened (created when
    // `create`) through held descriptors; the result stays owned here.
    int32_t openFolder(const std::string& dest, const std::vector<std::string>& components,
                       std::size_t count, bool create, NativeHandle& fd);
    void closeFolders();
    // "ACTION PATH: the system's text".
    void setReason(const char* action, const std::string& path, int err);
    // dest and the first `count` components, for messages.
    static std::string pathOf(const std::string& dest, const std::vector<std::string>& components,
                              std::size_t count);
#if defined(_WIN32)
    void setReason(int err);
    void setWindowsReason(unsigned long code);
    const std::wstring& folderPath(NativeHandle fd) const;
#endif
    std::string tempName();
    bool unnamedFiles();

    struct Held {
        std::string key;  // the components joined with '/'
        NativeHandle fd = kNoHandle;
        std::uint64_t used = 0;
#if defined(_WIN32)
        std::wstring path;  // its full \\?\ path
#endif
        // Made by this object, and held ever since: it was empty then, so
        // what is in it now is what this object put there. `names` holds a
        // hash of each name made or opened in it (ASCII letter case folded,
        // so that names a case-blind file system takes for one collide): a
        // name not among them cannot be there yet, unless another process
        // put it there, which the final link or rename still notices.
        bool made = false;
        std::unordered_set<std::uint64_t> names{};
    };
    static constexpr std::size_t kHeld = 16;
    // Holds `fd` as the folder `key`, dropping the least recently used one
    // when all places are taken.
    Held& hold(std::string key, NativeHandle fd, bool made);

    std::string dest_;
    NativeHandle destFd_ = kNoHandle;
#if defined(_WIN32)
    std::wstring destPath_;
#endif
    std::vector<Held> held_;
    std::uint64_t clock_ = 0;
    std::string key_;  // of the folder being opened

    // One record per distinct folder, its path whole: memory in proportion
    // to the names, whatever their depth.
    struct DirectoryTime {
        std::uint32_t dest;  // index into timeDests_
        std::string path;    // the components joined with '/'
        std::uint32_t time;
    };
    std::vector<DirectoryTime> times_;
    std::vector<std::string> timeDests_;
    std::unordered_set<std::string> timeKeys_;  // dest index, '\0', path
    void forgetDirectoryTimes();

    struct HourStart {
        std::uint32_t hour = 0;  // the DOS value above the minutes
        std::int64_t base = 0;   // its start in Unix seconds
        bool uniform = false;    // the offset does not change within the hour
        bool known = false;
    };
    std::array<HourStart, 64> hours_{};

    enum class Unnamed { Unknown, Yes, No };
    Unnamed unnamed_ = Unnamed::Unknown;
    enum class Beneath { Unknown, No };  // openat2 with RESOLVE_BENEATH
    Beneath beneath_ = Beneath::Unknown;
    bool linkByProc_ = false;  // linkat refuses AT_EMPTY_PATH: /proc/self/fd instead
    bool plain_ = false;
    std::unique_ptr<std::mt19937_64> random_;
    std::string reason_;
};

// A file being extracted. Until commit() succeeds only its temporary file
// exists; destroying the object without a commit removes that file.
class FileWriter final : public ByteSink {
public:
    ~FileWriter() override;
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    CodecStatus write(const std::uint8_t* data, std::size_t n) override;

    // Flushes, sets time, permissions and read-only attribute and moves the
    // file into place. ACE_OK, ACE_ERR_WRITE, ACE_ERR_EXISTS (a target
    // appeared meanwhile) or ACE_ERR_CREATE.
    int32_t commit(std::uint32_t dosTime, std::uint32_t attributes);

private:
    friend class Destination;
    explicit FileWriter(Destination& owner) : owner_(owner) {}
    void discard();
    int linkUnder(const std::string& name);
    bool openNamed();
    // The system refused to link the unnamed file: its bytes go into a
    // named temporary file, which is then placed.
    int32_t placeCopy();
    int32_t placeNamed();
    int32_t placeUnnamed();

    Destination& owner_;
    NativeHandle dirFd_ = kNoHandle;  // held by the owner
    NativeHandle fd_ = kNoHandle;
    bool unnamed_ = false;  // O_TMPFILE (Windows: deleted on close) until it is linked
    std::string tempName_;  // the named temporary file, when not unnamed
    std::string targetName_;
    std::string path_;  // the target below the destination, for messages
#if defined(_WIN32)
    // A hidden temporary file in the target's folder: unnamed, deleted with
    // its handle from its creation on, or named, marked for deletion next.
    bool openTemporary(bool unnamed);
    std::wstring targetPath_;
    unsigned long wanted_ = 0;  // the attributes the placed file gets
#endif
    bool replace_ = false;
    bool replacesFile_ = false;  // the target existed when the file was created
    unsigned keepMode_ = 0;      // its permission bits, when it was a regular file
    bool keepsMode_ = false;
};

}  // namespace unace
