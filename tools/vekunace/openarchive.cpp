// openarchive.cpp - opening archives, volume names.
#include "openarchive.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console.h"

namespace vekunace {

// An archive still open is closed first, so the object can be used again. record_ points into
// path_ and comment_, which is why the path is copied into a member instead of pointing at the
// caller's string.
int32_t OpenArchive::open(const std::string& path, uint32_t mode, ACEChangeVolumeProcEx volume,
                          ACEProcessDataProcEx data, void* user, std::string& reason) {
    close();
    path_ = path;
    record_ = ArchiveOpenRecord{};
    record_.ArchiveName = path_.c_str();
    record_.OpenMode = mode;
    record_.CommentBuffer = comment_.data();
    record_.CommentBufferSize = static_cast<uint32_t>(comment_.size());
    handle_ = ACEOpenArchiveEx(&record_, volume, data, user);
    if (record_.OpenResult == ACE_OK) return ACE_OK;
    // Zero stands for nothing open, so close() and the destructor make no library call after a
    // failed open.
    handle_ = 0;
    reason = lastErrorText(0);
    if (reason.empty() &&
        (record_.OpenResult == ACE_ERR_OPEN || record_.OpenResult == ACE_ERR_READ)) {
        // The library had no reason to give: ask the system ourselves.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        // Only errno is wanted here: if the file does open, the descriptor is closed again and
        // reason stays empty.
        if (fd < 0) reason = std::strerror(errno);
        else ::close(fd);
    }
    return record_.OpenResult;
}

void OpenArchive::close() {
    if (handle_) ACECloseArchive(handle_);
    handle_ = 0;
}

std::string lastErrorText(ACEHandle handle) {
    const char* text = ACELastErrorText(handle);
    return text ? text : "";
}

namespace {

// "x.c07" -> position of ".c07"; npos when the name has no volume suffix.
std::size_t volumeSuffix(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    // The suffix is exactly four characters with its dot: in "x.c07" the dot is at 1 and the size
    // is 5.
    if (dot == std::string::npos || path.size() - dot != 4) return std::string::npos;
    const char c = path[dot + 1];
    if ((c != 'c' && c != 'C') || path[dot + 2] < '0' || path[dot + 2] > '9' ||
        path[dot + 3] < '0' || path[dot + 3] > '9')
        return std::string::npos;
    if (path.find('/', dot) != std::string::npos) return std::string::npos;
    return dot;
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

std::string firstVolumeOf(const std::string& path) {
    const std::size_t dot = volumeSuffix(path);
    if (dot == std::string::npos) return "";
    // The case of the suffix carries over: "x.C07" gives "x.ACE" and "x.c07" gives "x.ace".
    return path.substr(0, dot) + (path[dot + 1] == 'C' ? ".ACE" : ".ace");
}

bool isMultiVolume(const std::string& path) {
    if (volumeSuffix(path) != std::string::npos) return true;
    const std::size_t slash = path.rfind('/');
    std::size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder, as in "d.1/x"; the whole path is then the
    // stem.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = path.size();
    const std::string stem = path.substr(0, dot);
    const bool upper = dot + 1 < path.size() && path[dot + 1] >= 'A' && path[dot + 1] <= 'Z';
    // The case matching the given extension is tried first, then both, since a file system may
    // tell .c00 from .C00.
    return exists(stem + (upper ? ".C00" : ".c00")) || exists(stem + ".c00") ||
           exists(stem + ".C00");
}

}  // namespace vekunace
