// volume.cpp - volume files, volume names and the change of volume.
#include "volume.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

namespace unace {

namespace {

// A host that answers "go on" without ever providing the volume would make
// the library ask forever; after this many questions in a row it gives up.
constexpr int kMaxVolumeQuestions = 64;

#if defined(_WIN32)
int seek64(std::FILE* f, std::uint64_t off) {
    return _fseeki64(f, static_cast<__int64>(off), SEEK_SET);
}
#else
int seek64(std::FILE* f, std::uint64_t off) { return fseeko(f, static_cast<off_t>(off), SEEK_SET); }
#endif

// The error of a volume whose path names another file than at first.
#if defined(ESTALE)
constexpr int kReplaced = ESTALE;
#else
constexpr int kReplaced = EIO;
#endif

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// The destructor body runs before the members are destroyed, so the stream is closed while the
// buffer given to setvbuf still exists.
InputFile::~InputFile() { close(); }

void InputFile::close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    position_ = UINT64_MAX;
    bufferLength_ = 0;  // the file is checked again when it is opened again
}

InputFile::Opened InputFile::open(const std::string& path) {
    close();
    path_ = path;
    // Forgets the previous file's identity, so that openFile() accepts whatever the path names
    // now. If the open fails, readAt() keeps returning false.
    known_ = false;
    return openFile();
}

std::string InputFile::failureText() const {
    if (failure_ == Failure::None) return {};
    return (failure_ == Failure::Open ? "cannot open " : "cannot read ") + path_ + ": " +
           systemErrorText(error_);
}

InputFile::Opened InputFile::openFile() {
    error_ = 0;
    Identity id;
    Opened r = openDescriptor(id);
    if (r == Opened::Ok && known_ &&
        (id.device != device_ || id.inode != inode_ || id.size != size_)) {
        std::fclose(file_);
        file_ = nullptr;
        error_ = kReplaced;  // the path names another file now
        r = Opened::Failed;
    }
    if (r == Opened::Ok) {
        // InputFile keeps a buffer of its own, which a seek within it does
        // not drop.
        std::setvbuf(file_, nullptr, _IONBF, 0);
        device_ = id.device;
        inode_ = id.inode;
        size_ = id.size;
        known_ = true;
    }
    failure_ = r == Opened::Ok || r == Opened::NotRegular ? Failure::None : Failure::Open;
    return r;
}

bool InputFile::readAt(std::uint64_t offset, void* dst, std::size_t n) {
    if (!known_ || offset > size_ || n > size_ - offset) return false;
    // Headers and small entries come in many short reads, each after a jump
    // over the data before it: they are served from the buffer.
    if (offset >= bufferStart_ && offset - bufferStart_ + n <= bufferLength_) {
        std::memcpy(dst, buffer_.get() + (offset - bufferStart_), n);
        return true;
    }
    if (!file_ && openFile() != Opened::Ok) return false;
    if (n >= kBufferSize) return readStream(offset, dst, n);
    if (!buffer_) buffer_.reset(new char[kBufferSize]);
    const std::size_t fill =
        static_cast<std::size_t>(std::min<std::uint64_t>(kBufferSize, size_ - offset));
    bufferLength_ = 0;
    if (!readStream(offset, buffer_.get(), fill)) return false;
    bufferStart_ = offset;
    bufferLength_ = fill;
    std::memcpy(dst, buffer_.get(), n);
    return true;
}

bool InputFile::readStream(std::uint64_t offset, void* dst, std::size_t n) {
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

int32_t openVolume(const std::string& path, std::shared_ptr<Volume>& out, std::string* reason,
                   bool* missing) {
    auto vol = std::make_shared<Volume>();
    vol->path = path;
    const InputFile::Opened opened = vol->file.open(path);
    if (missing) *missing = opened == InputFile::Opened::Missing;
    switch (opened) {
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

// Returns the candidates in the order they are tried: "x.ace" gives x.c00 and x.C00, "x.c99" gives
// x.100, x.c100 and x.C100. It is empty after number 999.
std::vector<std::string> nextVolumeNames(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.rfind('.');
    // A dot before the last separator belongs to a folder: "dir.d/x" has no extension.
    const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string base = hasExt ? path.substr(0, dot) : path;
    const std::string ext = hasExt ? path.substr(dot + 1) : std::string();

    // Stays -1 for an extension without a number, so that the next volume is number 0.
    int n = -1;
    bool lower = false;
    if (ext.size() == 3 && isDigit(ext[1]) && isDigit(ext[2])) {
        n = (ext[1] - '0') * 10 + (ext[2] - '0');
        // A leading digit counts as hundreds, a leading letter is ignored: "105" is 105, "c05" is
        // 5.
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
        bool missing = false;
        const int32_t code = openVolume(name, vol, &why, &missing);
        if (code == ACE_ERR_OPEN && !missing) {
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

// With `required` false a missing volume simply ends the set and the host is not asked. Otherwise
// the host is asked after each failed round, until the volume opens, it declines or the limit is
// reached.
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
        // Only the first candidate is shown to the host, but the next round tries all the names
        // again.
        if (callbacks_->changeVolume(names.front().c_str(), ACE_VOLUME_ASK) == 0)
            return Next::Stopped;
    }
    // Closing frees the descriptor, yet another holder of this volume can still read from it,
    // since readAt() reopens the file.
    current_->file.close();
    current_ = std::move(vol);
    // The new volume is already current when the host is told, so a refusal here returns Stopped
    // without going back to the old one.
    if (callbacks_ && callbacks_->hasVolume() &&
        callbacks_->changeVolume(current_->path.c_str(), ACE_VOLUME_CONTINUE) == 0)
        return Next::Stopped;
    return Next::Opened;
}

}  // namespace unace
