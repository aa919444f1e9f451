// convert.cpp - writing tar, zip and 7z files with libarchive.
#include "convert.h"

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <clocale>
#include <cstring>

#include <unistd.h>

namespace vekunace {

Spool::~Spool() {
    if (file_) std::fclose(file_);
}

bool Spool::append(const void* data, std::size_t size) {
    const auto* p = static_cast<const char*>(data);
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
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != suffix[i]) return false;
    }
    return true;
}

enum class Format { None, Tar, TarGz, TarXz, TarZst, Zip, SevenZip };

Format formatOf(const std::string& path) {
    if (endsWith(path, ".tar.gz") || endsWith(path, ".tgz")) return Format::TarGz;
    if (endsWith(path, ".tar.xz") || endsWith(path, ".txz")) return Format::TarXz;
    if (endsWith(path, ".tar.zst") || endsWith(path, ".tzst")) return Format::TarZst;
    if (endsWith(path, ".tar")) return Format::Tar;
    if (endsWith(path, ".zip")) return Format::Zip;
    if (endsWith(path, ".7z")) return Format::SevenZip;
    return Format::None;
}

}  // namespace

bool ConvertOutput::knownFormat(const std::string& path) { return formatOf(path) != Format::None; }

ConvertOutput::~ConvertOutput() {
    if (a_) archive_write_free(a_);
}

bool ConvertOutput::open(const std::string& path, std::string& error) {
    const Format f = formatOf(path);
    // The writers turn names into the locale's character set on the way (a
    // name they cannot turn makes the tar writer fail); entry names are
    // UTF-8, so the locale's character set is made UTF-8 as well.
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "C.utf8");
    a_ = archive_write_new();
    if (!a_) {
        error = "out of memory";
        return false;
    }
    int r = ARCHIVE_OK;
    switch (f) {
    case Format::Zip: r = archive_write_set_format_zip(a_); break;
    case Format::SevenZip: r = archive_write_set_format_7zip(a_); break;
    default: r = archive_write_set_format_pax_restricted(a_); break;
    }
    if (r == ARCHIVE_OK && f == Format::TarGz) r = archive_write_add_filter_gzip(a_);
    if (r == ARCHIVE_OK && f == Format::TarXz) r = archive_write_add_filter_xz(a_);
    if (r == ARCHIVE_OK && f == Format::TarZst) r = archive_write_add_filter_zstd(a_);
    // Names are UTF-8 whatever the locale says.
    if (r == ARCHIVE_OK && (f == Format::Zip))
        r = archive_write_set_options(a_, "hdrcharset=UTF-8");
    if (r == ARCHIVE_OK) r = archive_write_open_filename(a_, path.c_str());
    if (r != ARCHIVE_OK) {
        error = archive_error_string(a_) ? archive_error_string(a_) : "cannot write the output";
        archive_write_free(a_);
        a_ = nullptr;
        return false;
    }
    path_ = path;
    return true;
}

bool ConvertOutput::header(const std::string& name, std::int64_t mtime, unsigned mode,
                           std::uint64_t size, bool directory, std::string& error) {
    archive_entry* e = archive_entry_new();
    // A name that is not UTF-8 keeps its bytes, as it does on disk.
    if (!archive_entry_update_pathname_utf8(e, name.c_str()))
        archive_entry_copy_pathname(e, name.c_str());
    archive_entry_set_filetype(e, directory ? AE_IFDIR : AE_IFREG);
    archive_entry_set_perm(e, mode);
    archive_entry_set_mtime(e, mtime, 0);
    archive_entry_set_size(e, directory ? 0 : static_cast<la_int64_t>(size));
    const int r = archive_write_header(a_, e);
    archive_entry_free(e);
    if (r < ARCHIVE_WARN) {
        error = archive_error_string(a_) ? archive_error_string(a_) : "write error";
        return false;
    }
    return true;
}

namespace {

// Read-only entries stay read-only; folders can be entered.
unsigned modeOf(std::uint32_t attributes, bool directory) {
    if (directory) return 0755;
    return (attributes & 0x01) ? 0444 : 0644;
}

}  // namespace

bool ConvertOutput::addDirectory(const std::string& name, std::int64_t mtime,
                                 std::uint32_t attributes, std::string& error) {
    return header(name + "/", mtime, modeOf(attributes, true), 0, true, error);
}

bool ConvertOutput::addFile(const std::string& name, std::int64_t mtime, std::uint32_t attributes,
                            Spool& data, std::string& error) {
    if (!header(name, mtime, modeOf(attributes, false), data.size(), false, error)) return false;
    const bool ok = data.replay([&](const char* p, std::size_t n) {
        return archive_write_data(a_, p, n) == static_cast<la_ssize_t>(n);
    });
    if (!ok) {
        error = archive_error_string(a_) ? archive_error_string(a_) : std::strerror(errno);
        return false;
    }
    if (archive_write_finish_entry(a_) < ARCHIVE_WARN) {
        error = archive_error_string(a_) ? archive_error_string(a_) : "write error";
        return false;
    }
    return true;
}

bool ConvertOutput::close(std::string& error) {
    if (!a_) return true;
    const int r = archive_write_close(a_);
    if (r != ARCHIVE_OK)
        error = archive_error_string(a_) ? archive_error_string(a_) : "write error";
    archive_write_free(a_);
    a_ = nullptr;
    return r == ARCHIVE_OK;
}

void ConvertOutput::discard() {
    if (a_) {
        archive_write_close(a_);
        archive_write_free(a_);
        a_ = nullptr;
    }
    if (!path_.empty()) ::unlink(path_.c_str());
}

}  // namespace vekunace
