// extract.cpp - safe writing to disk (POSIX).
#include "extract.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "headers.h"
#include "unace.h"

namespace unace {

namespace {

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() {
        int f = fd_;
        fd_ = -1;
        return f;
    }
    void reset(int fd) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool isSymlinkAt(int dirFd, const std::string& name) {
    struct stat st;
    return ::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// Opens (creating it when `create`) the directory `name` inside dirFd.
int32_t openChildDirectory(int dirFd, const std::string& name, bool create, Fd& out) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = ::openat(dirFd, name.c_str(), kDirFlags);
        if (fd >= 0) {
            out.reset(fd);
            return ACE_OK;
        }
        if (errno == ENOENT && create && attempt == 0) {
            if (::mkdirat(dirFd, name.c_str(), 0777) == 0 || errno == EEXIST) continue;
            return ACE_ERR_CREATE;
        }
        if (isSymlinkAt(dirFd, name)) return ACE_ERR_UNSAFE_NAME;
        return ACE_ERR_CREATE;
    }
    return ACE_ERR_CREATE;
}

// A file the rest of the system could not reach by its path is not made:
// the whole path must stay below PATH_MAX, even though descriptors would
// allow going deeper.
bool pathFits(const std::string& dest, const std::vector<std::string>& components) {
    std::size_t length = dest.size();
    for (const std::string& c : components) length += 1 + c.size();
    return length < PATH_MAX;
}

// Walks components [0, count) from dest; the result is the last directory.
int32_t openPath(const std::string& dest, const std::vector<std::string>& components,
                 std::size_t count, bool create, Fd& out) {
    Fd dir(::open(dest.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) return ACE_ERR_CREATE;
    for (std::size_t i = 0; i < count; ++i) {
        Fd child;
        const int32_t code = openChildDirectory(dir.get(), components[i], create, child);
        if (code != ACE_OK) return code;
        dir.reset(child.release());
    }
    out.reset(dir.release());
    return ACE_OK;
}

std::string randomTempName() {
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    char buf[40];
    std::snprintf(buf, sizeof buf, ".unace-%016llx.tmp", static_cast<unsigned long long>(rng()));
    return buf;
}

// Renames unless the target exists (then fails with EEXIST), atomically.
int renameNoReplace(int dirFd, const char* from, const char* to) {
#ifdef SYS_renameat2
    const int r = static_cast<int>(
        ::syscall(SYS_renameat2, dirFd, from, dirFd, to, 1 /* RENAME_NOREPLACE */));
    if (r == 0 || (errno != ENOSYS && errno != EINVAL)) return r;
#endif
    // Kernel or file system without it: a hard link fails as well if the
    // target exists.
    if (::linkat(dirFd, from, dirFd, to, 0) != 0) return -1;
    ::unlinkat(dirFd, from, 0);
    return 0;
}

}  // namespace

std::int64_t dosTimeToUnix(std::uint32_t t) {
    std::tm tm{};
    tm.tm_sec = static_cast<int>((t & 0x1F) * 2);
    tm.tm_min = static_cast<int>((t >> 5) & 0x3F);
    tm.tm_hour = static_cast<int>((t >> 11) & 0x1F);
    tm.tm_mday = static_cast<int>((t >> 16) & 0x1F);
    tm.tm_mon = static_cast<int>((t >> 21) & 0x0F) - 1;
    tm.tm_year = static_cast<int>((t >> 25) & 0x7F) + 80;
    tm.tm_isdst = -1;
    if (tm.tm_mday < 1 || tm.tm_mon < 0 || tm.tm_mon > 11 || tm.tm_hour > 23 || tm.tm_min > 59 ||
        tm.tm_sec > 59) {
        tm = std::tm{};
        tm.tm_mday = 1;
        tm.tm_year = 80;
        tm.tm_isdst = -1;
    }
    return static_cast<std::int64_t>(std::mktime(&tm));
}

int32_t makeEntryDirectory(const std::string& dest, const std::vector<std::string>& components) {
    if (!pathFits(dest, components)) return ACE_ERR_CREATE;
    Fd dir;
    return openPath(dest, components, components.size(), true, dir);
}

void setDirectoryTime(const std::string& dest, const std::vector<std::string>& components,
                      std::uint32_t dosTime) {
    Fd dir;
    if (openPath(dest, components, components.size(), false, dir) != ACE_OK) return;
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(dosTimeToUnix(dosTime));
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ::futimens(dir.get(), times);
}

int32_t FileWriter::create(const std::string& dest, const std::vector<std::string>& components,
                           bool replace, std::unique_ptr<FileWriter>& out) {
    if (components.empty()) return ACE_ERR_UNSAFE_NAME;
    if (!pathFits(dest, components)) return ACE_ERR_CREATE;
    Fd dir;
    const int32_t code = openPath(dest, components, components.size() - 1, true, dir);
    if (code != ACE_OK) return code;
    const std::string& name = components.back();
    struct stat st;
    bool existed = false;
    if (::fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        existed = true;
        if (!replace) return ACE_ERR_EXISTS;
        if (S_ISDIR(st.st_mode)) return ACE_ERR_CREATE;
    } else if (errno != ENOENT) {
        return ACE_ERR_CREATE;
    }

    std::unique_ptr<FileWriter> w(new FileWriter);
    w->replacesFile_ = existed;
    for (int attempt = 0; attempt < 16 && w->fd_ < 0; ++attempt) {
        w->tempName_ = randomTempName();
        w->fd_ = ::openat(dir.get(), w->tempName_.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (w->fd_ < 0 && errno != EEXIST) break;
    }
    if (w->fd_ < 0) return ACE_ERR_CREATE;
    w->dirFd_ = dir.release();
    w->targetName_ = name;
    w->replace_ = replace;
    out = std::move(w);
    return ACE_OK;
}

FileWriter::~FileWriter() {
    discard();
    if (dirFd_ >= 0) ::close(dirFd_);
}

void FileWriter::discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
        ::unlinkat(dirFd_, tempName_.c_str(), 0);
    }
}

CodecStatus FileWriter::write(const std::uint8_t* data, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd_, data, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return CodecStatus::WriteError;
        }
        if (w == 0) return CodecStatus::WriteError;
        data += w;
        n -= static_cast<std::size_t>(w);
    }
    return CodecStatus::Ok;
}

int32_t FileWriter::commit(std::uint32_t dosTime, std::uint32_t attributes) {
    if (fd_ < 0) return ACE_ERR_WRITE;
    // A file that replaces another is on disk before it takes the name, so
    // a crash leaves the old file or the complete new one. New files are
    // not synced one by one: that would cost a disk flush per entry, and
    // a crash loses nothing that existed before.
    if (replacesFile_ && ::fdatasync(fd_) != 0) {
        discard();
        return ACE_ERR_WRITE;
    }
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(dosTimeToUnix(dosTime));
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ::futimens(fd_, times);
    if (attributes & kAttrReadOnly) {
        struct stat st;
        if (::fstat(fd_, &st) == 0) ::fchmod(fd_, st.st_mode & ~static_cast<mode_t>(0222) & 07777);
    }
    if (::close(fd_) != 0) {
        fd_ = -1;
        ::unlinkat(dirFd_, tempName_.c_str(), 0);
        return ACE_ERR_WRITE;
    }
    fd_ = -1;
    const int r = replace_ ? ::renameat(dirFd_, tempName_.c_str(), dirFd_, targetName_.c_str())
                           : renameNoReplace(dirFd_, tempName_.c_str(), targetName_.c_str());
    if (r != 0) {
        const int err = errno;
        ::unlinkat(dirFd_, tempName_.c_str(), 0);
        return err == EEXIST ? ACE_ERR_EXISTS : ACE_ERR_CREATE;
    }
    return ACE_OK;
}

}  // namespace unace
