// volume.cpp - volume files, volume names and the change of volume.
#include "volume.h"

#include <cctype>
#include <cerrno>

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
int seekEnd(std::FILE* f) { return fseeko(f, 0, SEEK_END); }
std::uint64_t tell64(std::FILE* f) { return static_cast<std::uint64_t>(ftello(f)); }
#endif

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

InputFile::~InputFile() {
    if (file_) std::fclose(file_);
}

bool InputFile::open(const std::string& path) {
    file_ = std::fopen(path.c_str(), "rb");
    if (!file_) return false;
    if (seekEnd(file_) != 0) {
        std::fclose(file_);
        file_ = nullptr;
        return false;
    }
    size_ = tell64(file_);
    return true;
}

bool InputFile::readAt(std::uint64_t offset, void* dst, std::size_t n) {
    if (!file_ || offset > size_ || n > size_ - offset) return false;
    if (offset != position_ && seek64(file_, offset) != 0) {
        position_ = UINT64_MAX;
        return false;
    }
    if (std::fread(dst, 1, n, file_) != n) {
        position_ = UINT64_MAX;
        return false;
    }
    position_ = offset + n;
    return true;
}

int32_t openVolume(const std::string& path, std::shared_ptr<Volume>& out) {
    auto vol = std::make_shared<Volume>();
    vol->path = path;
    if (!vol->file.open(path)) return ACE_ERR_OPEN;
    Block b;
    switch (findMainHeader(vol->file, b)) {
    case BlockStatus::Ok: break;
    case BlockStatus::ReadError: return ACE_ERR_READ;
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

VolumeSet::VolumeSet(std::shared_ptr<Volume> first, ACEChangeVolumeProc callback)
    : current_(std::move(first)), callback_(callback) {}

bool VolumeSet::tryOpen(const std::vector<std::string>& names, std::shared_ptr<Volume>& out) {
    const std::uint8_t expected = static_cast<std::uint8_t>(current_->main.volumeNumber + 1);
    for (const std::string& name : names) {
        std::shared_ptr<Volume> vol;
        if (openVolume(name, vol) != ACE_OK) continue;
        if (!vol->main.multiVolume() || vol->main.volumeNumber != expected) continue;
        out = std::move(vol);
        return true;
    }
    return false;
}

VolumeSet::Next VolumeSet::advance(bool required) {
    if (!current_->main.multiVolume()) return required ? Next::Broken : Next::NoMore;
    const std::vector<std::string> names = nextVolumeNames(current_->path);
    if (names.empty()) return required ? Next::Broken : Next::NoMore;

    std::shared_ptr<Volume> vol;
    int questions = 0;
    while (!tryOpen(names, vol)) {
        if (!required) return Next::NoMore;
        if (!callback_ || questions >= kMaxVolumeQuestions) return Next::Missing;
        ++questions;
        if (callback_(names.front().c_str(), ACE_VOLUME_ASK) == 0) return Next::Stopped;
    }
    current_ = std::move(vol);
    if (callback_ && callback_(current_->path.c_str(), ACE_VOLUME_CONTINUE) == 0)
        return Next::Stopped;
    return Next::Opened;
}

}  // namespace unace
