// extract.cpp - safe writing to disk and reading volumes (POSIX).
#include "extract.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#ifdef SYS_openat2
#include <linux/openat2.h>
#endif
#include <unistd.h>

#include "headers.h"
#include "names.h"
#include "unace.h"
#include "volume.h"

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
// `err` gets the errno of a failure to create. `made` says the parent was
// just made, so the child cannot be there yet: it is made without looking
// first (and set when this call made the folder).
int32_t openChildDirectory(int dirFd, const std::string& name, bool create, Fd& out, int& err,
                           bool& made) {
    for (int attempt = made && create ? 1 : 0; attempt < 3; ++attempt) {
        if (attempt == 1) {
            if (::mkdirat(dirFd, name.c_str(), 0777) == 0) {
                made = true;
                continue;
            }
            made = false;
            if (errno == EEXIST) continue;
            err = errno;
            return ACE_ERR_CREATE;
        }
        const int fd = ::openat(dirFd, name.c_str(), kDirFlags);
        if (fd >= 0) {
            out.reset(fd);
            return ACE_OK;
        }
        err = errno;
        if (errno == ENOENT && create && attempt == 0) continue;
        if (isSymlinkAt(dirFd, name)) return ACE_ERR_UNSAFE_NAME;
        return ACE_ERR_CREATE;
    }
    return ACE_ERR_CREATE;
}

// Opens the folder `path` ('/'-separated) below dirFd in one call, the
// kernel refusing links and anything outside; -1 and errno otherwise (ENOSYS
// where the call is missing).
int openBeneath(int dirFd, const std::string& path) {
#ifdef SYS_openat2
    struct open_how how {};
    how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    return static_cast<int>(::syscall(SYS_openat2, dirFd, path.c_str(), &how, sizeof how));
#else
    (void)dirFd;
    (void)path;
    errno = ENOSYS;
    return -1;
#endif
}

// A file the rest of the system could not reach by its path is not made:
// the whole path must stay below PATH_MAX, even though descriptors would
// allow going deeper.
bool pathFits(const std::string& dest, const std::vector<std::string>& components) {
    std::size_t length = dest.size();
    for (const std::string& c : components) length += 1 + c.size();
    return length < PATH_MAX;
}

// The errors of a call the system refuses as such (a system-call filter, a
// container, a file system without it), not of the file: the named
// temporary file takes over.
bool refusedCall(int err) {
    return err == EPERM || err == ENOSYS || err == EOPNOTSUPP || err == EINVAL;
}

// Renames unless the target exists (then fails with EEXIST): atomically
// where the system allows it; with `plain` calls, or where renameat2 and
// linkat are refused, by looking first.
int renameNoReplace(int dirFd, const char* from, const char* to, bool plain) {
    if (!plain) {
#ifdef SYS_renameat2
        const int r = static_cast<int>(
            ::syscall(SYS_renameat2, dirFd, from, dirFd, to, 1 /* RENAME_NOREPLACE */));
        if (r == 0 || !refusedCall(errno)) return r;
#endif
        // A hard link fails as well if the target exists.
        if (::linkat(dirFd, from, dirFd, to, 0) == 0) {
            ::unlinkat(dirFd, from, 0);
            return 0;
        }
        if (!refusedCall(errno)) return -1;
    }
    struct stat st;
    if (::fstatat(dirFd, to, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    if (errno != ENOENT) return -1;
    return ::renameat(dirFd, from, dirFd, to);
}

// Access and modification time both `unixTime`, for futimens and utimensat.
struct Times {
    explicit Times(std::int64_t unixTime) {
        t[0].tv_sec = t[1].tv_sec = static_cast<time_t>(unixTime);
        t[0].tv_nsec = t[1].tv_nsec = 0;
    }
    struct timespec t[2];
};

// The key of a name in Held::names: FNV-1a over its bytes, ASCII letters
// folded to lower case.
std::uint64_t nameKey(const std::string& name) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (const char c : name) {
        unsigned char b = static_cast<unsigned char>(c);
        if (b >= 'A' && b <= 'Z') b = static_cast<unsigned char>(b + ('a' - 'A'));
        h = (h ^ b) * 0x100000001b3ull;
    }
    return h;
}

}  // namespace

void closeHandle(NativeHandle h) { ::close(h); }

// --- Destination ------------------------------------------------------------

Destination::~Destination() { closeFolders(); }

void Destination::closeFolders() {
    for (Held& h : held_) ::close(h.fd);
    held_.clear();
    if (destFd_ >= 0) ::close(destFd_);
    destFd_ = -1;
    dest_.clear();
}

void Destination::setReason(const char* action, const std::string& path, int err) {
    reason_ = action;
    reason_ += ' ';
    reason_ += path;
    reason_ += ": ";
    reason_ += systemErrorText(err);
}

std::string Destination::pathOf(const std::string& dest, const std::vector<std::string>& components,
                                std::size_t count) {
    std::size_t length = dest.size() + count;
    for (std::size_t i = 0; i < count; ++i) length += components[i].size();
    std::string path;
    path.reserve(length);
    path = dest;
    for (std::size_t i = 0; i < count; ++i) {
        if (path.empty() || path.back() != '/') path += '/';
        path += components[i];
    }
    return path;
}

bool Destination::unnamedFiles() {
#ifdef O_TMPFILE
    // An unnamed file is linked through /proc/self/fd (linkat with
    // AT_EMPTY_PATH needs a privilege); without /proc it cannot be.
    if (unnamed_ == Unnamed::Unknown)
        unnamed_ = ::access("/proc/self/fd", X_OK) == 0 ? Unnamed::Yes : Unnamed::No;
    return unnamed_ == Unnamed::Yes;
#else
    return false;
#endif
}

int32_t Destination::openFolder(const std::string& dest, const std::vector<std::string>& components,
                                std::size_t count, bool create, int& fd) {
    if (destFd_ < 0 || dest != dest_) {
        closeFolders();
        const int d = ::open(dest.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (d < 0) {
            setReason("cannot open folder", dest, errno);
            return ACE_ERR_CREATE;
        }
        destFd_ = d;
        dest_ = dest;
    }
    if (count == 0) {
        fd = destFd_;
        return ACE_OK;
    }
    joinComponents(components, count, key_);
    const std::string& key = key_;

    // The deepest held folder on the way. It and the held folders above it
    // count as used: the least recently used folder, the one dropped when a
    // folder is to be held and no place is left, is off the current path.
    Held* best = nullptr;
    for (Held& h : held_) {
        if (h.key.size() > key.size() || key.compare(0, h.key.size(), h.key) != 0) continue;
        if (h.key.size() < key.size() && key[h.key.size()] != '/') continue;
        h.used = ++clock_;
        if (!best || h.key.size() > best->key.size()) best = &h;
    }
    if (best && best->key.size() == key.size()) {
        fd = best->fd;
        return ACE_OK;
    }
    std::size_t start = 0;
    std::size_t length = 0;  // of the key of components[0, start)
    int base = destFd_;
    if (best) {
        base = best->fd;
        start = 1;
        for (char c : best->key)
            if (c == '/') ++start;
        length = best->key.size();
    }
    // In a folder this object made, the next component is made without
    // looking first unless this object put that name there already.
    bool made = false;
    if (best && best->made) made = best->names.insert(nameKey(components[start])).second;

    Fd dir;
    int current = base;
    // One call for the rest of the path where the kernel resolves it below
    // the folder without following links; the walk below otherwise (and for
    // what is missing, or a link, which it names).
    if (start + 1 < count && !made && !plain_ && beneath_ != Beneath::No) {
        const int r = openBeneath(base, key.substr(best ? length + 1 : 0));
        if (r >= 0) {
            dir.reset(r);
            start = count;
        } else if (refusedCall(errno) || errno == E2BIG) {
            beneath_ = Beneath::No;
        }
    }
    // The folders on the way are held too: the next folder beside this one
    // starts from its parent.
    for (std::size_t i = start; i < count; ++i) {
        Fd child;
        int err = 0;
        const int32_t code = openChildDirectory(current, components[i], create, child, err, made);
        if (code == ACE_ERR_CREATE)
            setReason(create ? "cannot create folder" : "cannot open folder",
                      pathOf(dest, components, i + 1), err);
        if (code == ACE_ERR_UNSAFE_NAME)
            reason_ = pathOf(dest, components, i + 1) + " is a symbolic link";
        if (code != ACE_OK) return code;
        length += (length ? 1 : 0) + components[i].size();
        if (i + 1 == count) {
            dir.reset(child.release());
            break;
        }
        Held& h = hold(key.substr(0, length), child.release(), made && create);
        if (h.made) h.names.insert(nameKey(components[i + 1]));
        current = h.fd;
    }
    fd = hold(key, dir.release(), made && create).fd;
    return ACE_OK;
}

int32_t Destination::makeDirectory(const std::string& dest,
                                   const std::vector<std::string>& components) {
    if (!pathFits(dest, components)) {
        setReason("cannot create folder", pathOf(dest, components, components.size()),
                  ENAMETOOLONG);
        return ACE_ERR_CREATE;
    }
    int fd = -1;
    return openFolder(dest, components, components.size(), true, fd);
}

void Destination::finish() {
    // Deepest last-made first: setting a folder's time does not change its
    // parent's, but making a folder inside it does.
    // Each is set through its parent's descriptor, not followed should it
    // be a link now: the parents are few and mostly held, the folders many.
    std::vector<std::string> components;
    for (auto it = times_.rbegin(); it != times_.rend(); ++it) {
        pathComponents(it->path, components);
        if (components.empty()) continue;
        int fd = -1;
        if (openFolder(timeDests_[it->dest], components, components.size() - 1, false, fd) !=
            ACE_OK)
            continue;
        ::utimensat(fd, components.back().c_str(), Times(unixTime(it->time)).t,
                    AT_SYMLINK_NOFOLLOW);
    }
    forgetDirectoryTimes();
    closeFolders();
}

int32_t Destination::createFile(const std::string& dest, const std::vector<std::string>& components,
                                bool replace, std::unique_ptr<FileWriter>& out) {
    if (components.empty()) return ACE_ERR_UNSAFE_NAME;
    if (!pathFits(dest, components)) {
        setReason("cannot create", pathOf(dest, components, components.size()), ENAMETOOLONG);
        return ACE_ERR_CREATE;
    }
    int dir = -1;
    const int32_t code = openFolder(dest, components, components.size() - 1, true, dir);
    if (code != ACE_OK) return code;
    const std::string& name = components.back();

    std::unique_ptr<FileWriter> w(new FileWriter(*this));
    w->path_ = pathOf(dest, components, components.size());
    // A name this object has not put into a folder it made is not there.
    bool absent = false;
    for (Held& h : held_)
        if (h.fd == dir) {
            absent = h.made && h.names.insert(nameKey(name)).second;
            break;
        }
    if (!absent) {
        struct stat st;
        if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (!replace) return ACE_ERR_EXISTS;
            if (S_ISDIR(st.st_mode)) {
                setReason("cannot create", w->path_, EISDIR);
                return ACE_ERR_CREATE;
            }
            w->replacesFile_ = true;
            if (S_ISREG(st.st_mode)) {
                w->keepsMode_ = true;
                w->keepMode_ = static_cast<unsigned>(st.st_mode & 0777);
            }
        } else if (errno != ENOENT) {
            setReason("cannot create", w->path_, errno);
            return ACE_ERR_CREATE;
        }
    }

#ifdef O_TMPFILE
    if (!plain_ && unnamedFiles()) {
        // Readable too: should the system refuse to link it, its bytes are
        // copied into a named temporary file.
        w->fd_ = ::openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        if (w->fd_ >= 0) {
            w->unnamed_ = true;
        } else if (refusedCall(errno) || errno == EISDIR) {
            unnamed_ = Unnamed::No;  // no unnamed files here
        } else {
            setReason("cannot create", w->path_, errno);
            return ACE_ERR_CREATE;
        }
    }
#endif
    w->dirFd_ = dir;
    if (w->fd_ < 0 && !w->openNamed()) return ACE_ERR_CREATE;
    w->targetName_ = name;
    w->replace_ = replace;
    out = std::move(w);
    return ACE_OK;
}

// --- FileWriter -------------------------------------------------------------

FileWriter::~FileWriter() { discard(); }

void FileWriter::discard() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    if (!unnamed_) ::unlinkat(dirFd_, tempName_.c_str(), 0);
}

CodecStatus FileWriter::write(const std::uint8_t* data, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd_, data, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            owner_.setReason("cannot write", path_, errno);
            return CodecStatus::WriteError;
        }
        if (w == 0) {
            owner_.setReason("cannot write", path_, ENOSPC);
            return CodecStatus::WriteError;
        }
        data += w;
        n -= static_cast<std::size_t>(w);
    }
    return CodecStatus::Ok;
}

bool FileWriter::openNamed() {
    for (int attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
        tempName_ = owner_.tempName();
        fd_ = ::openat(dirFd_, tempName_.c_str(),
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) {
        owner_.setReason("cannot create", path_, errno);
        return false;
    }
    return true;
}

int32_t FileWriter::placeCopy() {
    owner_.unnamed_ = Destination::Unnamed::No;
    Fd unnamed(fd_);
    fd_ = -1;
    unnamed_ = false;
    struct stat st;
    if (::fstat(unnamed.get(), &st) != 0) {
        owner_.setReason("cannot write", path_, errno);
        return ACE_ERR_WRITE;
    }
    if (!openNamed()) return ACE_ERR_CREATE;
    constexpr std::size_t kChunk = 256 * 1024;
    const std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[kChunk]);
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(unnamed.get(), buffer.get(), kChunk, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            owner_.setReason("cannot write", path_, errno);
            discard();
            return ACE_ERR_WRITE;
        }
        if (n == 0) break;
        if (write(buffer.get(), static_cast<std::size_t>(n)) != CodecStatus::Ok) {
            discard();
            return ACE_ERR_WRITE;
        }
        at += n;
    }
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(fd_, times);
    ::fchmod(fd_, st.st_mode & 07777);
    if (replacesFile_ && ::fdatasync(fd_) != 0) {
        owner_.setReason("cannot write", path_, errno);
        discard();
        return ACE_ERR_WRITE;
    }
    return placeNamed();
}

int FileWriter::linkUnder(const std::string& name) {
    // By the descriptor itself where the kernel allows it (Linux 6.10 and
    // later for the process that opened the file, any with
    // CAP_DAC_READ_SEARCH): no walk through /proc for every file.
    bool byDescriptor = false;
    if (!owner_.linkByProc_) {
        if (::linkat(fd_, "", dirFd_, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
        if (errno == EEXIST) return -1;
        byDescriptor = true;
    }
    char path[40];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd_);
    const int r = ::linkat(AT_FDCWD, path, dirFd_, name.c_str(), AT_SYMLINK_FOLLOW);
    // Refused by descriptor but not by path: by path from now on.
    if (r == 0 && byDescriptor) owner_.linkByProc_ = true;
    return r;
}

int32_t FileWriter::commit(std::uint32_t dosTime, std::uint32_t attributes) {
    if (fd_ < 0) return ACE_ERR_WRITE;
    // A file that replaces another is on disk before it takes the name, so
    // a crash leaves the old file or the complete new one. New files are
    // not synced one by one: that would cost a disk flush per entry, and
    // a crash loses nothing that existed before.
    if (replacesFile_ && ::fdatasync(fd_) != 0) {
        owner_.setReason("cannot write", path_, errno);
        discard();
        return ACE_ERR_WRITE;
    }
    ::futimens(fd_, Times(owner_.unixTime(dosTime)).t);
    // A replaced file keeps its permissions; read-only takes the write bits.
    if (attributes & kAttrReadOnly) {
        struct stat st;
        mode_t mode = static_cast<mode_t>(keepMode_);
        if (keepsMode_ || ::fstat(fd_, &st) == 0) {
            if (!keepsMode_) mode = st.st_mode & 07777;
            ::fchmod(fd_, mode & ~static_cast<mode_t>(0222));
        }
    } else if (keepsMode_) {
        ::fchmod(fd_, static_cast<mode_t>(keepMode_));
    }
    return unnamed_ ? placeUnnamed() : placeNamed();
}

int32_t FileWriter::placeNamed() {
    if (::close(fd_) != 0) {
        owner_.setReason("cannot write", path_, errno);
        fd_ = -1;
        ::unlinkat(dirFd_, tempName_.c_str(), 0);
        return ACE_ERR_WRITE;
    }
    fd_ = -1;
    const int r =
        replace_ ? ::renameat(dirFd_, tempName_.c_str(), dirFd_, targetName_.c_str())
                 : renameNoReplace(dirFd_, tempName_.c_str(), targetName_.c_str(), owner_.plain_);
    if (r != 0) {
        const int err = errno;
        ::unlinkat(dirFd_, tempName_.c_str(), 0);
        if (err == EEXIST) return ACE_ERR_EXISTS;
        owner_.setReason("cannot create", path_, err);
        return ACE_ERR_CREATE;
    }
    return ACE_OK;
}

int32_t FileWriter::placeUnnamed() {
    // A new name: the link fails if a target appeared meanwhile.
    if (!replacesFile_) {
        if (linkUnder(targetName_) == 0) {
            const bool closed = ::close(fd_) == 0;
            fd_ = -1;
            if (closed) return ACE_OK;
            owner_.setReason("cannot write", path_, errno);
            ::unlinkat(dirFd_, targetName_.c_str(), 0);
            return ACE_ERR_WRITE;
        }
        if (refusedCall(errno)) return placeCopy();
        if (errno != EEXIST) {
            owner_.setReason("cannot create", path_, errno);
            discard();
            return ACE_ERR_CREATE;
        }
        if (!replace_) {
            discard();
            return ACE_ERR_EXISTS;
        }
    }
    // Replacing: linked under a temporary name, then renamed over the old.
    int r = -1;
    for (int attempt = 0; attempt < 16 && r != 0; ++attempt) {
        tempName_ = owner_.tempName();
        r = linkUnder(tempName_);
        if (r != 0 && errno != EEXIST) break;
    }
    if (r != 0 && refusedCall(errno)) return placeCopy();
    if (r != 0) {
        owner_.setReason("cannot create", path_, errno);
        discard();
        return ACE_ERR_CREATE;
    }
    const int closed = ::close(fd_);
    const int closeErr = errno;
    fd_ = -1;
    if (closed != 0) {
        owner_.setReason("cannot write", path_, closeErr);
        ::unlinkat(dirFd_, tempName_.c_str(), 0);
        return ACE_ERR_WRITE;
    }
    if (::renameat(dirFd_, tempName_.c_str(), dirFd_, targetName_.c_str()) != 0) {
        owner_.setReason("cannot create", path_, errno);
        ::unlinkat(dirFd_, tempName_.c_str(), 0);
        return ACE_ERR_CREATE;
    }
    return ACE_OK;
}

// --- InputFile ----------------------------------------------------------------

InputFile::Opened InputFile::openDescriptor(Identity& id) {
    // Non-blocking, so that a FIFO without a writer cannot hang the open;
    // for a regular file the flag changes nothing.
    const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error_ = errno;
        return errno == ENOENT || errno == ENOTDIR ? Opened::Missing : Opened::Failed;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        error_ = errno;
        ::close(fd);
        return Opened::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return Opened::NotRegular;
    }
    id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
          static_cast<std::uint64_t>(st.st_size)};
    file_ = ::fdopen(fd, "rb");
    if (!file_) {
        error_ = errno;
        ::close(fd);
        return Opened::Failed;
    }
    return Opened::Ok;
}

std::string systemErrorText(int err) {
    char buf[256] = {0};
#if defined(__GLIBC__) && defined(_GNU_SOURCE)
    return ::strerror_r(err, buf, sizeof buf);
#else
    if (::strerror_r(err, buf, sizeof buf) != 0) std::snprintf(buf, sizeof buf, "error %d", err);
    return buf;
#endif
}

void wipeMemory(void* data, std::size_t size) { ::explicit_bzero(data, size); }

}  // namespace unace
