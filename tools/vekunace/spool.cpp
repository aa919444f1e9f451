// spool.cpp - what conversion holds on every system: entry bytes waiting
// for the output, and the output formats by name.
#include <cstring>

#include "convert.h"

namespace vekunace {

// Collects bytes in memory up to a limit and in a temporary file beyond it, and maps format names
// and path endings to a Format. Once append() has opened the file, all later bytes go there, so
// the content is memory_ followed by the file. reset() empties both and allows the spool to be
// filled again.
Spool::~Spool() {
    if (file_) std::fclose(file_);
}

bool Spool::append(const void* data, std::size_t size) {
    const auto* p = static_cast<const char*>(data);
    // A chunk is never split: with a limit of 8 MiB, 5 MiB and then 4 MiB leave 5 in memory and
    // put 4 in the file. Testing file_ first keeps the order, since a small later chunk could
    // still fit in memory.
    if (!file_ && memory_.size() + size <= limit_) {
        memory_.insert(memory_.end(), p, p + size);
    } else {
        if (!file_) {
            file_ = std::tmpfile();  // unnamed: nothing is left if we are killed
            if (!file_) return false;
        }
        if (std::fwrite(p, 1, size, file_) != size) return false;
    }
    size_ += size;
    return true;
}

void Spool::reset() {
    memory_.clear();
    if (file_) std::fclose(file_);
    file_ = nullptr;
    size_ = 0;
}

namespace {

bool endsWith(const std::string& s, const char* suffix) {
    const std::size_t n = std::strlen(suffix);
    if (s.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        char c = s[s.size() - n + i];
        // Folds ASCII capitals of the path only, so the suffix has to be given in lower case.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != suffix[i]) return false;
    }
    return true;
}

}  // namespace

// Case counts here, unlike in formatOfPath(): "ZIP" gives Format::None.
Format formatNamed(const std::string& name) {
    if (name == "tar") return Format::Tar;
    if (name == "tar.gz" || name == "tgz") return Format::TarGz;
    if (name == "tar.xz" || name == "txz") return Format::TarXz;
    if (name == "tar.zst" || name == "tzst") return Format::TarZst;
    if (name == "zip") return Format::Zip;
    if (name == "7z") return Format::SevenZip;
    return Format::None;
}

Format formatOfPath(const std::string& path) {
    if (endsWith(path, ".tar.gz") || endsWith(path, ".tgz")) return Format::TarGz;
    if (endsWith(path, ".tar.xz") || endsWith(path, ".txz")) return Format::TarXz;
    if (endsWith(path, ".tar.zst") || endsWith(path, ".tzst")) return Format::TarZst;
    if (endsWith(path, ".tar")) return Format::Tar;
    if (endsWith(path, ".zip")) return Format::Zip;
    if (endsWith(path, ".7z")) return Format::SevenZip;
    return Format::None;
}

}  // namespace vekunace
