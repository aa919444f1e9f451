// volume.cpp - volume files, volume names and the change of volume.
#include "volume.h"

#include <cctype>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace unace {

namespace {

// A host that answers "go on" without ever providing the volume would make
// the library ask forever; after this many questions in a row it gives up.
constexpr int kMaxVolumeQuestions = 64;

#if defined(_WIN32)
int seek64(std::FILE* f, std::uint64_t off) {
    return _fseeki64(f, static_cast<__int64>(off), SEEK_SET);
}
int seekEnd(std::FILE* f) { return _fseeki64(f, 0, SEEK_END); }
std::uint64_t tell64(std::FILE* f) { return static_cast<std::uint64_t>(_ftelli64(f)); }
#else
int seek64(std::FILE* f, std::uint64_t off) { return fseeko(f, static_cast<off_t>(off), SEEK_SET); }
#endif

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string systemErrorText(int err) {
    char buf[256] = {0};
#if defined(_WIN32)
    strerror_s(buf, sizeof buf, err);
    return buf;
#elif defined(__GLIBC__) && defined(_GNU_SOURCE)
    return ::strerror_r(err, buf, sizeof buf);
#else
    if (::strerror_r(err, buf, sizeof buf) != 0) std::snprintf(buf, sizeof buf, "error %d", err);
    return buf;
#endif
}

InputFile::~InputFile() { close(); }

void InputFile::close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    position_ = UINT64_MAX;
}

InputFile::Opened InputFile::open(const std::string& path) {
    close();
    path_ = path;
    known_ = false;
    return openFile();
}

std::string InputFile::failureText() const {
    if (failure_ == Failure::None) return {};
    return (failure_ == Failure::Open ? "cannot open " : "cannot read ") + path_ + ": " +
           systemErrorText(error_);
}

InputFile::Opened InputFile::openFile() {
    const Opened r = openDescriptor();
    failure_ = r == Opened::Ok || r == Opened::NotRegular ? Failure::None : Failure::Open;
    return r;
}

InputFile::Opened InputFile::openDescriptor() {
    error_ = 0;
#if defined(_WIN32)
    file_ = std::fopen(path_.c_str(), "rb");
    if (!file_) {
        error_ = errno;
        return errno == ENOENT ? Opened::Missing : Opened::Failed;
    }
    if (seekEnd(file_) != 0) {
        error_ = errno;
        close();
        return Opened::Failed;
    }
    size_ = tell64(file_);
    known_ = true;
    return Opened::Ok;
#else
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
    const auto device = static_cast<std::uint64_t>(st.st_dev);
    const auto inode = static_cast<std::uint64_t>(st.st_ino);
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (known_ && (device != device_ || inode != inode_ || size != size_)) {
        ::close(fd);
        error_ = ESTALE;  // the path names another file now
        return Opened::Failed;
    }
    file_ = ::fdopen(fd, "rb");
    if (!file_) {
        error_ = errno;
        ::close(fd);
        return Opened::Failed;
    }
    // Headers and small entries come in many short reads.
    constexpr std::size_t kBuffer = 64 * 1024;
    if (!buffer_) buffer_.reset(new char[kBuffer]);
    std::setvbuf(file_, buffer_.get(), _IOFBF, kBuffer);
    device_ = device;
    inode_ = inode;
    size_ = size;
    known_ = true;
    return Opened::Ok;
#endif
}

bool InputFile::readAt(std::uint64_t offset, void* dst, std::size_t n) {
    if (!known_ || offset > size_ || n > size_ - offset) return false;
    if (!file_ && openFile() != Opened::Ok) return false;
    if (offset != position_ && seek64(file_, offset) != 0) {
        position_ = UINT64_MAX;
        failure_ = Failure::Read;
        error_ = errno;
        return false;
    }
    if (std::fread(dst, 1, n, file_) != n) {
        position_ = UINT64_MAX;
        failure_ = Failure::Read;
        error_ = std::ferror(file_) && errno ? errno : EIO;  // or it ends early
        return false;
    }
    position_ = offset + n;
    return true;
}

int32_t openVolume(const std::string& path, std::shared_ptr<Volume>& out, std::string* reason) {
    auto vol = std::make_shared<Volume>();
    vol->path = path;
    switch (vol->file.open(path)) {
    case InputFile::Opened::Ok: break;
    case InputFile::Opened::NotRegular:
        if (reason) *reason = path + " is not a regular file";
        return ACE_ERR_NOT_ACE;
    default:
        if (reason) *reason = vol->file.failureText();
        return ACE_ERR_OPEN;
    }
    Block b;
    switch (findMainHeader(vol->file, b)) {
    case BlockStatus::Ok: break;
    case BlockStatus::ReadError:
        if (reason) *reason = vol->file.failureText();
        return ACE_ERR_READ;
    default: return ACE_ERR_NOT_ACE;
    }
    if (!parseMainHeader(b, vol->main)) return ACE_ERR_BROKEN;
    vol->firstBlock = b.dataPos();
    out = std::move(vol);
    return ACE_OK;
}

std::vector<std::string> nextVolumeNames(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.rfind('.');
    const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string base = hasExt ? path.substr(0, dot) : path;
    const std::string ext = hasExt ? path.substr(dot + 1) : std::string();

    int n = -1;
    bool lower = false;
    if (ext.size() == 3 && isDigit(ext[1]) && isDigit(ext[2])) {
        n = (ext[1] - '0') * 10 + (ext[2] - '0');
        if (isDigit(ext[0])) n += 100 * (ext[0] - '0');
    } else if (ext.size() == 4 && (ext[0] == 'c' || ext[0] == 'C') && isDigit(ext[1]) &&
               isDigit(ext[2]) && isDigit(ext[3])) {
        n = (ext[1] - '0') * 100 + (ext[2] - '0') * 10 + (ext[3] - '0');
    }
    for (char c : ext)
        if (std::islower(static_cast<unsigned char>(c))) lower = true;

    const int next = n + 1;
    if (next > 999) return {};
    char digits[4];
    std::vector<std::string> names;
    const char first = lower ? 'c' : 'C';
    const char second = lower ? 'C' : 'c';
    if (next < 100) {
        std::snprintf(digits, sizeof digits, "%02d", next);
        names.push_back(base + '.' + first + digits);
        names.push_back(base + '.' + second + digits);
    } else {
        std::snprintf(digits, sizeof digits, "%03d", next);
        names.push_back(base + '.' + digits);
        names.push_back(base + '.' + first + digits);
        names.push_back(base + '.' + second + digits);
    }
    return names;
}

VolumeSet::VolumeSet(std::shared_ptr<Volume> first, const Callbacks* callbacks)
    : current_(std::move(first)), callbacks_(callbacks) {}

VolumeSet::Tried VolumeSet::tryOpen(const std::vector<std::string>& names,
                                    std::shared_ptr<Volume>& out) {
    const std::uint8_t expected = static_cast<std::uint8_t>(current_->main.volumeNumber + 1);
    for (const std::string& name : names) {
        std::shared_ptr<Volume> vol;
        std::string why;
        const int32_t code = openVolume(name, vol, &why);
        struct stat st;
        if (code == ACE_ERR_OPEN && ::stat(name.c_str(), &st) == 0) {
            // There but not readable (permissions, out of descriptors):
            // asking for it again would not help.
            reason_ = why;
            return Tried::Failed;
        }
        if (code != ACE_OK) continue;
        if (!vol->main.multiVolume() || vol->main.volumeNumber != expected) continue;
        out = std::move(vol);
        return Tried::Opened;
    }
    return Tried::Missing;
}

VolumeSet::Next VolumeSet::advance(bool required) {
    if (!current_->main.multiVolume()) return required ? Next::Broken : Next::NoMore;
    const std::vector<std::string> names = nextVolumeNames(current_->path);
    if (names.empty()) return required ? Next::Broken : Next::NoMore;

    std::shared_ptr<Volume> vol;
    int questions = 0;
    for (;;) {
        const Tried tried = tryOpen(names, vol);
        if (tried == Tried::Opened) break;
        if (tried == Tried::Failed) return Next::OpenFailed;
        if (!required) return Next::NoMore;
        if (!callbacks_ || !callbacks_->hasVolume() || questions >= kMaxVolumeQuestions)
            return Next::Missing;
        ++questions;
        if (callbacks_->changeVolume(names.front().c_str(), ACE_VOLUME_ASK) == 0)
            return Next::Stopped;
    }
    current_->file.close();
    current_ = std::move(vol);
    if (callbacks_ && callbacks_->hasVolume() &&
        callbacks_->changeVolume(current_->path.c_str(), ACE_VOLUME_CONTINUE) == 0)
        return Next::Stopped;
    return Next::Opened;
}

}  // namespace unace
