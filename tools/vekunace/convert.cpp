// convert.cpp - writing tar, zip and 7z files with libarchive.
#include "convert.h"

#include "zstdframes.h"

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vekunace {

namespace {

// Reads errno as it stands, so it has to be called before anything else can change it.
std::string errnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

// ---------------------------------------------------------------------------

bool OutputFile::create(const std::string& path, std::string& error) {
    // Drops what an earlier create left open or named, so one object can serve several outputs in
    // turn.
    discard();
    path_ = path;
    const std::size_t slash = path.rfind('/');
    // The temporary goes into the target's own folder because link and rename cannot cross file
    // systems: "a/b.zip" gives "a", "/b.zip" gives "/", "b.zip" gives ".".
    folder_ = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    struct stat st {};
    mode_t mode;
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        mode = st.st_mode & 07777;
    } else {
        // The umask can only be read by setting it, so it is put back at once; a mask of 022 makes
        // 0666 into 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    fd_ = ::open(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        // No unnamed files here: a hidden file beside the target instead.
        named_ = folder_ + "/." + path.substr(slash + 1) + ".XXXXXX";
        // mkostemp replaces the X's inside named_ itself, so commit and discard later see the real
        // name. For "b.zip" the template is "./.b.zip.XXXXXX", as npos + 1 wraps to 0 and substr
        // takes the whole path.
        fd_ = ::mkostemp(named_.data(), O_CLOEXEC);
        if (fd_ < 0) {
            error = std::strerror(errno);
            // No file was made, so discard must find no name to unlink.
            named_.clear();
            return false;
        }
    }
    ::fchmod(fd_, mode);
    return true;
}

// Names the temporary if it has no name yet, closes it and renames it over the target. A failure
// in one of these steps discards the temporary and leaves the target as it was.
bool OutputFile::commit(std::string& error) {
    if (fd_ < 0) return false;
    if (named_.empty()) {
        // The unnamed file gets a hidden name of its own, then takes the
        // target's: a rename replaces the target in one step.
        const std::string proc = "/proc/self/fd/" + std::to_string(fd_);
        std::random_device random;
        for (int attempt = 0; attempt < 100 && named_.empty(); ++attempt) {
            char suffix[16];
            // Eight hex digits, the dot and the terminating zero take 10 of the 16 bytes. For
            // "d/a.zip" and the random value 0x1f the name is "d/.a.zip.0000001f".
            std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(random()));
            std::string name = folder_ + "/." + path_.substr(path_.rfind('/') + 1) + suffix;
            // AT_SYMLINK_FOLLOW makes the link lead to the open file and not to the /proc entry;
            // the second form names the descriptor directly and needs no /proc.
            if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
                ::linkat(fd_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0)
                named_ = name;
            else if (errno != EEXIST) break;
        }
        if (named_.empty()) {
            error = errnoText("cannot name the output");
            discard();
            return false;
        }
    }
    const int fd = fd_;
    // Cleared before the close, so that discard does not close the same number a second time.
    fd_ = -1;
    // Some file systems report a failed write only at close, so this is checked before the old
    // target is replaced.
    if (::close(fd) != 0) {
        error = std::strerror(errno);
        discard();
        return false;
    }
    if (::rename(named_.c_str(), path_.c_str()) != 0) {
        error = std::strerror(errno);
        discard();
        return false;
    }
    // The temporary's name is gone after the rename; forgetting it turns the destructor's discard
    // into a no-op.
    named_.clear();
    return true;
}

// Can be called repeatedly. Closing is enough to make an unnamed file vanish; a named one has to
// be unlinked too.
void OutputFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!named_.empty()) ::unlink(named_.c_str());
    named_.clear();
}

// ---------------------------------------------------------------------------

ConvertOutput::ConvertOutput() = default;
// An output that was never closed counts as incomplete, so it is abandoned here and not finished.
ConvertOutput::~ConvertOutput() { abandon(); }

// Sets the writer up in steps, with `r` holding the first result that is not ARCHIVE_OK: later
// steps are then skipped and the writer is freed.
bool ConvertOutput::open(Format f, int fd, const std::string& password, unsigned threads,
                         std::string& error) {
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
    // zstd on several threads through frames of our own (the library's
    // filter compresses on one).
    if (r == ARCHIVE_OK && f == Format::TarZst && threads > 1)
        frames_ = std::make_unique<ZstdFrames>(fd, threads, 3);
    if (r == ARCHIVE_OK && f == Format::TarZst && !frames_) r = archive_write_add_filter_zstd(a_);
    // Names are UTF-8 whatever the locale says.
    if (r == ARCHIVE_OK && f == Format::Zip) r = archive_write_set_options(a_, "hdrcharset=UTF-8");
    if (r == ARCHIVE_OK && !password.empty()) {
        r = archive_write_set_options(a_, "zip:encryption=aes256");
        if (r == ARCHIVE_OK) r = archive_write_set_passphrase(a_, password.c_str());
    }
    // The result is not kept in `r`, so a library that refuses the option does not make open fail.
    if (r == ARCHIVE_OK && threads > 1 && f == Format::TarXz)
        archive_write_set_options(a_, ("xz:threads=" + std::to_string(threads)).c_str());
    // Whole blocks go straight to the descriptor; the last one is not padded.
    if (r == ARCHIVE_OK) r = archive_write_set_bytes_in_last_block(a_, 1);
    if (r == ARCHIVE_OK)
        r = frames_ ? archive_write_open2(a_, this, nullptr, writeFrames, closeFrames, nullptr)
                    : archive_write_open_fd(a_, fd);
    if (r != ARCHIVE_OK) {
        // The text belongs to the writer, so it is copied before the writer is freed.
        error = errorText();
        archive_write_free(a_);
        a_ = nullptr;
        frames_.reset();
        return false;
    }
    return true;
}

// libarchive's write callback: takes the whole block or reports failure with -1. An errno of 0
// gets the text for EIO, so the message does not read as success.
ssize_t ConvertOutput::writeFrames(::archive* a, void* self, const void* data, std::size_t size) {
    if (static_cast<ConvertOutput*>(self)->frames_->write(data, size))
        return static_cast<ssize_t>(size);
    archive_set_error(a, errno, "%s", std::strerror(errno ? errno : EIO));
    return -1;
}

// libarchive also calls this when a writer still open is freed; the abandoned_ flag then keeps
// finish from completing an unwanted output.
int ConvertOutput::closeFrames(::archive* a, void* self) {
    auto* out = static_cast<ConvertOutput*>(self);
    if (out->abandoned_ || out->frames_->finish()) return ARCHIVE_OK;
    archive_set_error(a, errno, "%s", std::strerror(errno ? errno : EIO));
    return ARCHIVE_FATAL;
}

std::string ConvertOutput::errorText() const {
    const char* text = a_ ? archive_error_string(a_) : nullptr;
    return text ? text : "write error";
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
    // libarchive's codes fall with severity (ARCHIVE_OK 0, ARCHIVE_WARN -20, ARCHIVE_FAILED -25),
    // so a warning still counts as a written header.
    if (r < ARCHIVE_WARN) {
        error = errorText();
        return false;
    }
    return true;
}

namespace {

// Read-only entries stay read-only; folders can be entered.
unsigned modeOf(std::uint32_t attributes, bool directory) {
    // The attributes play no part for a folder. For a file only bit 0x01 counts: 0x21 gives 0444,
    // 0x20 gives 0644.
    if (directory) return 0755;
    return (attributes & 0x01) ? 0444 : 0644;
}

}  // namespace

bool ConvertOutput::addDirectory(const std::string& name, std::int64_t mtime,
                                 std::uint32_t attributes, std::string& error) {
    // The slash is added here, so "docs" is stored as "docs/". No endFile is needed, since a
    // folder has no data.
    return header(name + "/", mtime, modeOf(attributes, true), 0, true, error);
}

bool ConvertOutput::addFile(const std::string& name, std::int64_t mtime, std::uint32_t attributes,
                            Spool& data, std::string& error) {
    // The header carries the size ahead of the data, so the spool must already hold the complete
    // entry.
    if (!beginFile(name, mtime, attributes, data.size(), error)) return false;
    if (!data.replay([&](const char* p, std::size_t n) { return write(p, n); })) {
        // The replay can fail in the writer or while reading the spool; an error number set in the
        // writer tells that its text is the one to report.
        error = a_ && archive_errno(a_) ? errorText() : std::strerror(errno);
        return false;
    }
    return endFile(error);
}

bool ConvertOutput::beginFile(const std::string& name, std::int64_t mtime, std::uint32_t attributes,
                              std::uint64_t size, std::string& error) {
    return header(name, mtime, modeOf(attributes, false), size, false, error);
}

bool ConvertOutput::write(const void* data, std::size_t size) {
    // A negative result and a short count both fail the comparison, as when more bytes come than
    // the header announced.
    return archive_write_data(a_, data, size) == static_cast<la_ssize_t>(size);
}

bool ConvertOutput::endFile(std::string& error) {
    if (archive_write_finish_entry(a_) < ARCHIVE_WARN) {
        error = errorText();
        return false;
    }
    return true;
}

// Writes what the format keeps for its end, such as a zip's central directory, and runs
// closeFrames where frames are used. Unlike header and endFile it fails on a warning too. Without
// an open writer it returns true.
bool ConvertOutput::close(std::string& error) {
    if (!a_) return true;
    const int r = archive_write_close(a_);
    if (r != ARCHIVE_OK) error = errorText();
    archive_write_free(a_);
    a_ = nullptr;
    // Released after the writer, whose callbacks use the frames up to the end.
    frames_.reset();
    return r == ARCHIVE_OK;
}

void ConvertOutput::abandon() {
    // Nothing more reaches the output: the frames still waiting go.
    abandoned_ = true;
    // The flag has to be set before this, because freeing an open writer runs closeFrames. It is
    // not cleared again, so an abandoned object must not be opened for another output.
    if (a_) archive_write_free(a_);
    a_ = nullptr;
    frames_.reset();
}

}  // namespace vekunace
