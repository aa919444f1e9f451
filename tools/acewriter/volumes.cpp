// volumes.cpp - volume names; volumes in memory and on disk.
//
// Names: NAME.ace, NAME.c00, NAME.c01, ..., NAME.c99, NAME.100, ... (upper
// case when the first volume's extension is upper case).
#include "acewriter/volumes.h"

#include "acewriter/acewriter.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace acewriter {

// Names the volumes of an archive and stores them, in memory or as files. Both outputs append to
// the newest volume, can patch bytes in a chosen one and can cut back to volume k, which then
// becomes the current one. In FileOutput, count_ is the number of volumes created, so the open
// file is number count_ - 1, and names are derived again from path_ and the number. A volume has
// to exist before the first write.
std::string volumeName(const std::string& first, unsigned index) {
    if (index == 0) return first;
    const std::size_t slash = first.find_last_of('/');
    std::size_t dot = first.find_last_of('.');
    // A dot in a directory name starts no extension: for "a.b/file" the suffix goes at the very
    // end.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = first.size();
    bool upper = dot < first.size();
    for (std::size_t i = dot + 1; i < first.size(); ++i)
        if (std::islower(static_cast<unsigned char>(first[i]))) upper = false;
    const unsigned n = index - 1;
    char ext[16];
    // Volume 1 gets c00 and volume 100 gets c99; volume 101 has n = 100 and gets plain 100.
    if (n < 100) std::snprintf(ext, sizeof ext, "%c%02u", upper ? 'C' : 'c', n);
    else std::snprintf(ext, sizeof ext, "%03u", n % 1000);
    return first.substr(0, dot) + "." + ext;
}

void MemoryOutput::write(const std::uint8_t* p, std::size_t n) {
    volumes_.back().insert(volumes_.back().end(), p, p + n);
}

void MemoryOutput::patch(unsigned k, std::uint64_t offset, const std::vector<std::uint8_t>& bytes) {
    std::copy(bytes.begin(), bytes.end(),
              volumes_[k].begin() + static_cast<std::ptrdiff_t>(offset));
}

void MemoryOutput::cut(unsigned k, std::uint64_t size) {
    volumes_.resize(k + 1);
    volumes_[k].resize(static_cast<std::size_t>(size));
}

void FileOutput::closeCurrent() {
    if (!file_.is_open()) return;
    // Closing flushes buffered bytes, so a full disk may show up only here.
    file_.close();
    if (!file_) throw Error("cannot write " + volumeName(path_, count_ - 1));
}

void FileOutput::open() {
    closeCurrent();
    const std::string name = volumeName(path_, count_);
    file_.clear();
    file_.open(name, std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc);
    if (!file_) throw Error("cannot create " + name + ": " + std::strerror(errno));
    // Counted only once created, so discard() does not remove a name that could not be opened.
    ++count_;
    size_ = 0;
}

void FileOutput::write(const std::uint8_t* p, std::size_t n) {
    file_.write(reinterpret_cast<const char*>(p), static_cast<std::streamsize>(n));
    if (!file_) throw Error("cannot write " + volumeName(path_, count_ - 1));
    size_ += n;
}

void FileOutput::patch(unsigned k, std::uint64_t offset, const std::vector<std::uint8_t>& bytes) {
    const auto data = reinterpret_cast<const char*>(bytes.data());
    const auto n = static_cast<std::streamsize>(bytes.size());
    if (k + 1 == count_) {
        file_.seekp(static_cast<std::streamoff>(offset));
        file_.write(data, n);
        // Back to the end, or the next write() would land right after the patch.
        file_.seekp(0, std::ios::end);
        if (!file_) throw Error("cannot write " + volumeName(path_, k));
        return;
    }
    // Opened without trunc to keep the rest of the volume. A failed open or seek also shows in the
    // check after close.
    std::fstream f(volumeName(path_, k), std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(static_cast<std::streamoff>(offset));
    f.write(data, n);
    f.close();
    if (!f) throw Error("cannot write " + volumeName(path_, k));
}

void FileOutput::cut(unsigned k, std::uint64_t size) {
    closeCurrent();
    std::error_code ec;
    for (unsigned i = k + 1; i < count_; ++i) std::filesystem::remove(volumeName(path_, i), ec);
    const std::string name = volumeName(path_, k);
    // This call sets ec anew, so a failure to remove a later volume is not reported.
    std::filesystem::resize_file(name, size, ec);
    if (ec) throw Error("cannot write " + name + ": " + ec.message());
    file_.clear();
    // ate puts the position at the end of the kept bytes, where write() goes on.
    file_.open(name, std::ios::binary | std::ios::in | std::ios::out | std::ios::ate);
    if (!file_) throw Error("cannot open " + name + ": " + std::strerror(errno));
    count_ = k + 1;
    size_ = size;
}

void FileOutput::discard() {
    if (file_.is_open()) file_.close();
    std::error_code ec;
    for (unsigned i = 0; i < count_; ++i) std::filesystem::remove(volumeName(path_, i), ec);
    count_ = 0;
}

std::vector<std::string> FileOutput::close() {
    closeCurrent();
    std::vector<std::string> names;
    for (unsigned i = 0; i < count_; ++i) names.push_back(volumeName(path_, i));
    return names;
}

}  // namespace acewriter
