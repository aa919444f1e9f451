// platform_win32.cpp - safe writing to disk and reading volumes (Windows).
//
// The same promises as the POSIX side, with Windows' means:
// - Paths are UTF-8 inside the library and UTF-16 at the system, always in
//   the \\?\ form of the full path, so neither MAX_PATH nor the system's
//   own name rewriting (trailing dots and blanks, device names) applies.
// - Every folder below the destination is opened one component at a time
//   without following reparse points (junctions, symbolic links, mount
//   points): a reparse point on the way makes the name unsafe. The handles
//   of the folders in use are held without FILE_SHARE_DELETE, so nobody can
//   rename or replace them while files are created inside them.
// - A folder reached through a short 8.3 alias (PROGRA~1) is refused: the
//   entry said something else than the folder it would write into.
// - A file is written under a hidden temporary name that is deleted with
//   its handle, whatever ends the process: it is created with
//   FILE_FLAG_DELETE_ON_CLOSE, in one call. After its CRC matched it gets
//   its real name as a second link to the same file, by its handle
//   (FileLinkInformation, replacing the old file only when asked), and
//   closing the handle takes the temporary name away. So a process killed
//   at any moment leaves the old file or the complete new one, and nothing
//   else.
// - Where the file system has no hard links (FAT, exFAT) the temporary file
//   is made first and marked for deletion next (FileDispositionInfo); after
//   its CRC matched the mark is cleared and the file is renamed into place
//   by its handle (FileRenameInfo). A process killed between the two calls
//   of either pair leaves the hidden temporary file.
#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cwchar>
#include <fcntl.h>
#include <io.h>

#include "extract.h"
#include "names.h"
#include "headers.h"
#include "unace.h"
#include "volume.h"
#include "win32path.h"

namespace unace {

namespace {

std::string utf8(const wchar_t* text, int length) {
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) ::WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), n, nullptr, nullptr);
    return out;
}

// Windows' own text for an error code, without the line end it carries.
std::string windowsErrorText(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD n = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string out = n ? utf8(text, static_cast<int>(n)) : std::string();
    if (text) ::LocalFree(text);
    while (!out.empty() &&
           (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '.'))
        out.pop_back();
    if (out.empty()) out = "Windows error " + std::to_string(code);
    return out;
}

bool isMissing(DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

constexpr DWORD kShareNoDelete = FILE_SHARE_READ | FILE_SHARE_WRITE;

// Opens the folder `path` without following a reparse point. Returns
// INVALID_HANDLE_VALUE with the error in `err`; `reparse` tells that the
// path names a reparse point (which is then not used).
HANDLE openFolderHandle(const std::wstring& path, DWORD& err, bool& reparse) {
    reparse = false;
    // By its path first: where the file system is not Windows' own (Wine
    // on a POSIX file system), the handle shows the target of a symbolic
    // link, the path the link itself.
    const DWORD byPath = ::GetFileAttributesW(path.c_str());
    if (byPath != INVALID_FILE_ATTRIBUTES && (byPath & FILE_ATTRIBUTE_REPARSE_POINT)) {
        reparse = true;
        err = ERROR_CANT_ACCESS_FILE;
        return INVALID_HANDLE_VALUE;
    }
    HANDLE h = ::CreateFileW(path.c_str(),
                             FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES |
                                 FILE_WRITE_ATTRIBUTES | SYNCHRONIZE,
                             kShareNoDelete, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        err = ::GetLastError();
        return h;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(h, &info)) {
        err = ::GetLastError();
        ::CloseHandle(h);
        return INVALID_HANDLE_VALUE;
    }
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        reparse = true;
        err = ERROR_CANT_ACCESS_FILE;
        ::CloseHandle(h);
        return INVALID_HANDLE_VALUE;
    }
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        err = ERROR_DIRECTORY;
        ::CloseHandle(h);
        return INVALID_HANDLE_VALUE;
    }
    return h;
}

// The name the folder of `h` really has, as its last component.
bool realLastName(HANDLE h, std::wstring& name) {
    alignas(FILE_NAME_INFO) unsigned char buf[sizeof(FILE_NAME_INFO) + 32768 * sizeof(wchar_t)];
    auto* info = reinterpret_cast<FILE_NAME_INFO*>(buf);
    if (!::GetFileInformationByHandleEx(h, FileNameInfo, info, sizeof buf)) return false;
    std::wstring full(info->FileName, info->FileNameLength / sizeof(wchar_t));
    const std::size_t slash = full.find_last_of(L"\\/");
    name = slash == std::wstring::npos ? full : full.substr(slash + 1);
    return true;
}

bool sameNameIgnoringCase(const std::wstring& a, const std::wstring& b) {
    return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                  static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

FILETIME fileTimeOf(std::int64_t unixTime) {
    // 100-nanosecond steps since 1601-01-01.
    const std::uint64_t t = static_cast<std::uint64_t>(unixTime + 11644473600LL) * 10000000ULL;
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(t);
    ft.dwHighDateTime = static_cast<DWORD>(t >> 32);
    return ft;
}

bool setDeletePending(HANDLE h, bool pending) {
    FILE_DISPOSITION_INFO d;
    d.DeleteFile = pending ? TRUE : FALSE;
    return ::SetFileInformationByHandle(h, FileDispositionInfo, &d, sizeof d) != 0;
}

// NtSetInformationFile's record for FileLinkInformation.
struct LinkInformation {
    BOOLEAN ReplaceIfExists;
    HANDLE RootDirectory;
    ULONG FileNameLength;
    WCHAR FileName[1];
};
constexpr int kFileLinkInformation = 11;
constexpr LONG kStatusNameCollision = static_cast<LONG>(0xC0000035);

// ntdll's own entry points, which kernel32 does not wrap.
struct Ntdll {
    using SetInformationFile = LONG(NTAPI*)(HANDLE, IO_STATUS_BLOCK*, void*, ULONG, int);
    using StatusToError = ULONG(NTAPI*)(LONG);
    SetInformationFile setInformationFile = nullptr;
    StatusToError statusToError = nullptr;
    Ntdll() {
        const HMODULE m = ::GetModuleHandleW(L"ntdll.dll");
        if (!m) return;
        setInformationFile = reinterpret_cast<SetInformationFile>(
            reinterpret_cast<void (*)()>(::GetProcAddress(m, "NtSetInformationFile")));
        statusToError = reinterpret_cast<StatusToError>(
            reinterpret_cast<void (*)()>(::GetProcAddress(m, "RtlNtStatusToDosError")));
    }
};

const Ntdll& ntdll() {
    static const Ntdll functions;
    return functions;
}

// Gives the file of `h` the name `name` in the folder `dir` as well. The
// NTSTATUS: 0, or for example kStatusNameCollision.
LONG linkByHandle(HANDLE h, HANDLE dir, const std::wstring& name, bool replace) {
    if (!ntdll().setInformationFile) return static_cast<LONG>(0xC00000BB);  // not supported
    const std::size_t bytes = name.size() * sizeof(wchar_t);
    std::vector<unsigned char> buf(sizeof(LinkInformation) + bytes);
    auto* info = reinterpret_cast<LinkInformation*>(buf.data());
    info->ReplaceIfExists = replace ? TRUE : FALSE;
    info->RootDirectory = dir;
    info->FileNameLength = static_cast<ULONG>(bytes);
    std::memcpy(info->FileName, name.data(), bytes);
    IO_STATUS_BLOCK io{};
    return ntdll().setInformationFile(h, &io, info, static_cast<ULONG>(buf.size()),
                                      kFileLinkInformation);
}

// A file system that takes no second link (FAT: an invalid request; others
// do not know the call or the record), or none to a file that goes with its
// handle. Denied access is among them: the named file's rename then says
// whether it was the target's.
bool linkRefused(LONG status) {
    switch (static_cast<ULONG>(status)) {
    case 0xC0000022:  // access denied
    case 0xC0000056:  // delete pending
    case 0xC0000002:  // not implemented
    case 0xC0000003:  // invalid information class
    case 0xC000000D:  // invalid parameter
    case 0xC0000010:  // invalid device request
    case 0xC00000BB:  // not supported
    case 0xC00000D4:  // not the same device
        return true;
    default: return false;
    }
}

DWORD errorOfStatus(LONG status) {
    return ntdll().statusToError ? ntdll().statusToError(status) : ERROR_GEN_FAILURE;
}

// Where the file system keeps hard links: files are written unnamed.
bool takesLinks(HANDLE folder) {
    DWORD flags = 0;
    wchar_t name[MAX_PATH + 1] = {0};
    if (!::GetVolumeInformationByHandleW(folder, nullptr, 0, nullptr, nullptr, &flags, name,
                                         MAX_PATH + 1))
        return false;
    // Wine shows its POSIX file systems as NTFS, without the flag.
    return (flags & FILE_SUPPORTS_HARD_LINKS) || std::wcscmp(name, L"NTFS") == 0;
}

// Renames the file of `h` to `target` (a full \\?\ path).
bool renameByHandle(HANDLE h, const std::wstring& target, bool replace) {
    const std::size_t bytes = target.size() * sizeof(wchar_t);
    std::vector<unsigned char> buf(sizeof(FILE_RENAME_INFO) + bytes + sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buf.data());
    info->ReplaceIfExists = replace ? TRUE : FALSE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(bytes);
    std::memcpy(info->FileName, target.c_str(), bytes + sizeof(wchar_t));
    return ::SetFileInformationByHandle(h, FileRenameInfo, info, static_cast<DWORD>(buf.size())) !=
           0;
}

}  // namespace

std::string systemErrorText(int err) {
    char buf[256] = {0};
    strerror_s(buf, sizeof buf, err);
    return buf;
}

void wipeMemory(void* data, std::size_t size) { ::SecureZeroMemory(data, size); }

// --- Destination ------------------------------------------------------------

Destination::~Destination() { closeFolders(); }

void Destination::closeFolders() {
    for (Held& h : held_) ::CloseHandle(h.fd);
    held_.clear();
    if (destFd_ != kNoHandle) ::CloseHandle(destFd_);
    destFd_ = kNoHandle;
    dest_.clear();
    destPath_.clear();
    unnamed_ = Unnamed::Unknown;  // the next destination may be on another volume
}

void closeHandle(NativeHandle h) { ::CloseHandle(h); }

void Destination::setReason(int err) { reason_ = err ? systemErrorText(err) : std::string(); }

void Destination::setWindowsReason(unsigned long code) {
    reason_ = code ? windowsErrorText(code) : std::string();
}

bool Destination::unnamedFiles() {
    // Folders on the way are never reparse points: below the destination
    // everything is on its volume.
    if (unnamed_ == Unnamed::Unknown) unnamed_ = takesLinks(destFd_) ? Unnamed::Yes : Unnamed::No;
    return unnamed_ == Unnamed::Yes;
}

int32_t Destination::openFolder(const std::string& dest, const std::vector<std::string>& components,
                                std::size_t count, bool create, NativeHandle& fd) {
    if (destFd_ == kNoHandle || dest != dest_) {
        closeFolders();
        const std::wstring path = win32::fullPath(dest);
        DWORD err = 0;
        HANDLE h = ::CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE | SYNCHRONIZE,
                                 kShareNoDelete, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                 nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            err = ::GetLastError();
            setWindowsReason(err);
            return ACE_ERR_CREATE;
        }
        destFd_ = h;
        dest_ = dest;
        destPath_ = path;
    }
    if (count == 0) {
        fd = destFd_;
        return ACE_OK;
    }
    const std::string key = joinComponents(components, count);
    for (Held& h : held_) {
        if (h.key == key) {
            h.used = ++clock_;
            fd = h.fd;
            return ACE_OK;
        }
    }

    // Each component from the destination on, every one checked; the
    // handles of the chain are held until the deepest one is, so no
    // component can be swapped for a reparse point meanwhile.
    std::vector<HANDLE> chain;
    auto closeChain = [&chain] {
        for (HANDLE c : chain) ::CloseHandle(c);
        chain.clear();
    };
    std::wstring path = destPath_;
    for (std::size_t i = 0; i < count; ++i) {
        const std::wstring name = win32::widen(components[i]);
        path += L'\\';
        path += name;
        DWORD err = 0;
        bool reparse = false;
        HANDLE h = openFolderHandle(path, err, reparse);
        if (h == INVALID_HANDLE_VALUE && !reparse && isMissing(err) && create) {
            if (!::CreateDirectoryW(path.c_str(), nullptr) &&
                ::GetLastError() != ERROR_ALREADY_EXISTS) {
                setWindowsReason(::GetLastError());
                closeChain();
                return ACE_ERR_CREATE;
            }
            h = openFolderHandle(path, err, reparse);
        }
        if (h == INVALID_HANDLE_VALUE) {
            closeChain();
            if (reparse) return ACE_ERR_UNSAFE_NAME;
            setWindowsReason(err);
            return ACE_ERR_CREATE;
        }
        std::wstring real;
        if (realLastName(h, real) && !sameNameIgnoringCase(real, name)) {
            // Reached through another name than the one stored (8.3 alias).
            ::CloseHandle(h);
            closeChain();
            return ACE_ERR_UNSAFE_NAME;
        }
        chain.push_back(h);
    }
    HANDLE folder = chain.back();
    chain.pop_back();
    closeChain();

    hold(key, folder, false).path = path;
    fd = folder;
    return ACE_OK;
}

const std::wstring& Destination::folderPath(NativeHandle fd) const {
    for (const Held& h : held_)
        if (h.fd == fd) return h.path;
    return destPath_;
}

int32_t Destination::makeDirectory(const std::string& dest,
                                   const std::vector<std::string>& components) {
    NativeHandle fd = kNoHandle;
    return openFolder(dest, components, components.size(), true, fd);
}

void Destination::finish() {
    for (auto it = times_.rbegin(); it != times_.rend(); ++it) {
        const std::vector<std::string> components = pathComponents(it->path);
        NativeHandle fd = kNoHandle;
        if (openFolder(timeDests_[it->dest], components, components.size(), false, fd) == ACE_OK) {
            const FILETIME ft = fileTimeOf(unixTime(it->time));
            ::SetFileTime(fd, nullptr, &ft, &ft);
        }
    }
    forgetDirectoryTimes();
    closeFolders();
}

int32_t Destination::createFile(const std::string& dest, const std::vector<std::string>& components,
                                bool replace, std::unique_ptr<FileWriter>& out) {
    if (components.empty()) return ACE_ERR_UNSAFE_NAME;
    NativeHandle dir = kNoHandle;
    const int32_t code = openFolder(dest, components, components.size() - 1, true, dir);
    if (code != ACE_OK) return code;
    const std::wstring folder = folderPath(dir);
    const std::wstring target = folder + L'\\' + win32::widen(components.back());

    std::unique_ptr<FileWriter> w(new FileWriter(*this));
    WIN32_FILE_ATTRIBUTE_DATA existing;
    if (::GetFileAttributesExW(target.c_str(), GetFileExInfoStandard, &existing)) {
        if (!replace) return ACE_ERR_EXISTS;
        if (existing.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return ACE_ERR_CREATE;
        w->replacesFile_ = true;
        w->keepsMode_ = true;
        w->keepMode_ = existing.dwFileAttributes;
    } else if (!isMissing(::GetLastError())) {
        setWindowsReason(::GetLastError());
        return ACE_ERR_CREATE;
    }

    w->dirFd_ = dir;
    w->targetName_ = components.back();
    w->targetPath_ = target;
    w->replace_ = replace;
    // Unnamed where the volume allows it, else (or when the system refuses
    // the flag after all) named.
    const bool unnamed = !plain_ && unnamedFiles() && w->openTemporary(true);
    if (!unnamed && !w->openTemporary(false)) return ACE_ERR_CREATE;
    out = std::move(w);
    return ACE_OK;
}

// --- FileWriter -------------------------------------------------------------

bool FileWriter::openTemporary(bool unnamed) {
    const std::wstring& folder = owner_.folderPath(dirFd_);
    // Read as well: an unnamed file whose link is refused is copied.
    const DWORD access = GENERIC_READ | GENERIC_WRITE | DELETE;
    const DWORD flags = FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_OPEN_REPARSE_POINT |
                        (unnamed ? FILE_FLAG_DELETE_ON_CLOSE : 0);
    DWORD err = 0;
    for (int attempt = 0; attempt < 16; ++attempt) {
        tempName_ = owner_.tempName();
        const std::wstring temp = folder + L'\\' + win32::widen(tempName_);
        HANDLE h = ::CreateFileW(temp.c_str(), access, 0, nullptr, CREATE_NEW, flags, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            err = ::GetLastError();
            if (err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS) continue;
            break;
        }
        // Gone with the handle, whatever happens to the process.
        if (!unnamed && !setDeletePending(h, true)) {
            err = ::GetLastError();
            ::CloseHandle(h);
            ::DeleteFileW(temp.c_str());
            break;
        }
        fd_ = h;
        unnamed_ = unnamed;
        return true;
    }
    owner_.setWindowsReason(err);
    return false;
}

FileWriter::~FileWriter() { discard(); }

void FileWriter::discard() {
    if (fd_ == kNoHandle) return;
    if (!unnamed_) setDeletePending(fd_, true);
    ::CloseHandle(fd_);
    fd_ = kNoHandle;
}

CodecStatus FileWriter::write(const std::uint8_t* data, std::size_t n) {
    while (n > 0) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(fd_, data, chunk, &written, nullptr)) {
            owner_.setWindowsReason(::GetLastError());
            return CodecStatus::WriteError;
        }
        if (written == 0) {
            owner_.setWindowsReason(ERROR_DISK_FULL);
            return CodecStatus::WriteError;
        }
        data += written;
        n -= written;
    }
    return CodecStatus::Ok;
}

int32_t FileWriter::commit(std::uint32_t dosTime, std::uint32_t attributes) {
    if (fd_ == kNoHandle) return ACE_ERR_WRITE;
    if (replacesFile_ && !::FlushFileBuffers(fd_)) {
        owner_.setWindowsReason(::GetLastError());
        discard();
        return ACE_ERR_WRITE;
    }
    const FILETIME ft = fileTimeOf(owner_.unixTime(dosTime));
    ::SetFileTime(fd_, nullptr, &ft, &ft);

    // The stored DOS attributes, and of a replaced file its own.
    constexpr DWORD kKept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                            FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
    wanted_ = keepsMode_ ? (static_cast<DWORD>(keepMode_) & kKept) : (attributes & kKept);
    if (attributes & kAttrReadOnly) wanted_ |= FILE_ATTRIBUTE_READONLY;
    if (wanted_ == 0) wanted_ = FILE_ATTRIBUTE_NORMAL;

    // A read-only file cannot be replaced: its flag goes first (it comes
    // back with the new file's attributes).
    if (replacesFile_ && (keepMode_ & FILE_ATTRIBUTE_READONLY))
        ::SetFileAttributesW(targetPath_.c_str(), keepMode_ & ~FILE_ATTRIBUTE_READONLY);
    return unnamed_ ? placeUnnamed() : placeNamed();
}

int32_t FileWriter::placeNamed() {
    if (!setDeletePending(fd_, false)) {
        owner_.setWindowsReason(::GetLastError());
        discard();
        return ACE_ERR_CREATE;
    }
    if (!renameByHandle(fd_, targetPath_, replace_)) {
        const DWORD err = ::GetLastError();
        discard();
        if (err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS) return ACE_ERR_EXISTS;
        owner_.setWindowsReason(err);
        return ACE_ERR_CREATE;
    }
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = wanted_;
    ::SetFileInformationByHandle(fd_, FileBasicInfo, &basic, sizeof basic);
    const bool closed = ::CloseHandle(fd_) != 0;
    fd_ = kNoHandle;
    if (!closed) {
        owner_.setWindowsReason(::GetLastError());
        return ACE_ERR_WRITE;
    }
    return ACE_OK;
}

int32_t FileWriter::placeUnnamed() {
    // Attributes belong to the file, not to a name: the temporary name's
    // hidden flag goes before the file gets its real name. Read-only comes
    // after the temporary name is gone (a read-only file is not deleted).
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = wanted_ & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    ::SetFileInformationByHandle(fd_, FileBasicInfo, &basic, sizeof basic);

    // A new name fails if a target appeared meanwhile.
    const LONG status = linkByHandle(fd_, dirFd_, win32::widen(targetName_), replace_);
    if (status != 0) {
        if (linkRefused(status)) return placeCopy();
        discard();
        if (status == kStatusNameCollision) return ACE_ERR_EXISTS;
        owner_.setWindowsReason(errorOfStatus(status));
        return ACE_ERR_CREATE;
    }
    // Read-only comes by the new name: which file that must be is known now.
    const bool readOnly = (wanted_ & FILE_ATTRIBUTE_READONLY) != 0;
    BY_HANDLE_FILE_INFORMATION placed{};
    const bool known = readOnly && ::GetFileInformationByHandle(fd_, &placed) != 0;
    // The temporary name goes with the handle.
    const bool closed = ::CloseHandle(fd_) != 0;
    fd_ = kNoHandle;
    if (!closed) {
        owner_.setWindowsReason(::GetLastError());
        return ACE_ERR_WRITE;
    }
    if (known) {
        HANDLE h = ::CreateFileW(targetPath_.c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            // Still the file placed, not one put there since.
            BY_HANDLE_FILE_INFORMATION now{};
            if (::GetFileInformationByHandle(h, &now) &&
                now.dwVolumeSerialNumber == placed.dwVolumeSerialNumber &&
                now.nFileIndexHigh == placed.nFileIndexHigh &&
                now.nFileIndexLow == placed.nFileIndexLow) {
                basic.FileAttributes = wanted_;
                ::SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic);
            }
            ::CloseHandle(h);
        }
    }
    return ACE_OK;
}

int32_t FileWriter::placeCopy() {
    // No second link on this volume: the bytes go into a named temporary
    // file, which is then renamed into place; the unnamed one goes with
    // its handle.
    owner_.unnamed_ = Destination::Unnamed::No;
    HANDLE unnamed = fd_;
    fd_ = kNoHandle;
    unnamed_ = false;
    struct Closer {
        HANDLE h;
        ~Closer() { ::CloseHandle(h); }
    } closer{unnamed};
    FILETIME written{};
    ::GetFileTime(unnamed, nullptr, nullptr, &written);
    if (!openTemporary(false)) return ACE_ERR_CREATE;
    LARGE_INTEGER start{};
    if (!::SetFilePointerEx(unnamed, start, nullptr, FILE_BEGIN)) {
        owner_.setWindowsReason(::GetLastError());
        discard();
        return ACE_ERR_WRITE;
    }
    constexpr DWORD kChunk = 256 * 1024;
    const std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[kChunk]);
    for (;;) {
        DWORD n = 0;
        if (!::ReadFile(unnamed, buffer.get(), kChunk, &n, nullptr)) {
            owner_.setWindowsReason(::GetLastError());
            discard();
            return ACE_ERR_WRITE;
        }
        if (n == 0) break;
        if (write(buffer.get(), n) != CodecStatus::Ok) {
            discard();
            return ACE_ERR_WRITE;
        }
    }
    ::SetFileTime(fd_, nullptr, &written, &written);
    if (replacesFile_ && !::FlushFileBuffers(fd_)) {
        owner_.setWindowsReason(::GetLastError());
        discard();
        return ACE_ERR_WRITE;
    }
    return placeNamed();
}

// --- InputFile ----------------------------------------------------------------

InputFile::Opened InputFile::openDescriptor(Identity& id) {
    const std::wstring path = win32::fullPath(path_);
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD code = ::GetLastError();
        if (isMissing(code)) {
            error_ = ENOENT;
            return Opened::Missing;
        }
        // A folder opens only with backup semantics: it is no archive.
        if (code == ERROR_ACCESS_DENIED &&
            (::GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY) &&
            ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)
            return Opened::NotRegular;
        error_ = code == ERROR_TOO_MANY_OPEN_FILES ? EMFILE
                 : code == ERROR_ACCESS_DENIED     ? EACCES
                                                   : EIO;
        return Opened::Failed;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (::GetFileType(h) != FILE_TYPE_DISK || !::GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        ::CloseHandle(h);
        return Opened::NotRegular;
    }
    id = {info.dwVolumeSerialNumber,
          (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
          (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow};
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(h);
        error_ = EMFILE;
        return Opened::Failed;
    }
    file_ = ::_fdopen(fd, "rb");
    if (!file_) {
        error_ = errno;
        ::_close(fd);
        return Opened::Failed;
    }
    return Opened::Ok;
}

}  // namespace unace
