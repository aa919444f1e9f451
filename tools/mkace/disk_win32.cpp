// disk_win32.cpp - mkace's walk on Windows: UTF-16 names, file information
// by handle, reparse points (symbolic links, junctions) taken as links.
#include "disk.h"

#include <windows.h>

#include <stdexcept>

namespace mkace {
namespace {

// Converts in two passes: the first call only counts the UTF-16 units, the second fills the
// string. With an explicit length no terminator is counted, so n is the exact size.
std::wstring widen(const std::string& text) {
    // MultiByteToWideChar fails on a length of zero, so empty text is answered here.
    if (text.empty()) return {};
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

// The reverse of widen, but the length -1 makes the count include the terminator: "ab" gives n =
// 3, and the resize below cuts it back to 2.
std::string narrow(const wchar_t* text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    // 0 means the conversion failed, 1 that there was only a terminator; both give an empty
    // string.
    if (n <= 1) return {};
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    out.resize(static_cast<std::size_t>(n - 1));
    return out;
}

// The system's text for the last error, without its closing full stop.
std::string lastError() {
    // Read before anything else, since later system calls may replace the code.
    const DWORD code = GetLastError();
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address through &text,
    // hence the cast; LocalFree releases it. On failure text stays null. IGNORE_INSERTS is needed
    // because no arguments are passed for placeholders.
    FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string out = text ? narrow(text) : std::string();
    LocalFree(text);
    while (!out.empty() &&
           (out.back() == '\n' || out.back() == '\r' || out.back() == '.' || out.back() == ' '))
        out.pop_back();
    return out.empty() ? "error " + std::to_string(code) : out;
}

}  // namespace

bool inspect(const std::string& path, Node& node, std::string& reason, bool follow) {
    // Backup semantics open folders; unless `follow`, the reparse point
    // itself is opened, not what it leads to.
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    // Asking only for attributes, and sharing everything, lets files be inspected that other
    // programs hold open.
    HANDLE h = CreateFileW(widen(path).c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, flags, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        reason = lastError();
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(h, &info) != 0;
    // Needs the open handle, so it is read before CloseHandle.
    const DWORD type = GetFileType(h);
    if (!known) reason = lastError();
    CloseHandle(h);
    if (!known) return false;
    const DWORD a = info.dwFileAttributes;
    // The reparse test must come first: a junction also has the directory attribute and would
    // otherwise be walked as a folder.
    node.kind = (a & FILE_ATTRIBUTE_REPARSE_POINT) ? Kind::Link
                : (a & FILE_ATTRIBUTE_DIRECTORY)   ? Kind::Folder
                : type == FILE_TYPE_DISK           ? Kind::File
                                                   : Kind::Other;
    // FILETIME counts 100 ns steps from 1601.
    const std::int64_t ticks =
        static_cast<std::int64_t>((std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                                  info.ftLastWriteTime.dwLowDateTime);
    const std::int64_t since1970 = ticks - 116444736000000000LL;
    // Rounds down on both sides of 1970: one tick before it gives -((1 + 9999999) / 10000000) =
    // -1, where plain division would give 0.
    node.mtime = since1970 >= 0 ? since1970 / 10000000 : -((-since1970 + 9999999) / 10000000);
    node.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    node.readOnly = (a & FILE_ATTRIBUTE_READONLY) != 0;
    node.volume = info.dwVolumeSerialNumber;
    node.index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    return true;
}

std::vector<std::string> folderNames(const std::string& path) {
    WIN32_FIND_DATAW found{};
    // The pattern "\*" matches every name in the folder; FindExInfoBasic leaves out the short
    // names, which are not used.
    HANDLE h = FindFirstFileExW(widen(path + "\\*").c_str(), FindExInfoBasic, &found,
                                FindExSearchNameMatch, nullptr, 0);
    std::vector<std::string> names;
    if (h == INVALID_HANDLE_VALUE) {
        // No match at all is an empty folder, not an error; a drive's root has no "." entry to
        // match.
        if (GetLastError() == ERROR_FILE_NOT_FOUND) return names;
        throw std::runtime_error("cannot open folder " + path + ": " + lastError());
    }
    // The find call has already filled in the first name, so the body runs before FindNextFileW.
    do {
        const std::string name = narrow(found.cFileName);
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileW(h, &found));
    // Saved before FindClose, which may change it, and put back below for lastError to read.
    const DWORD end = GetLastError();
    FindClose(h);
    if (end != ERROR_NO_MORE_FILES) {
        SetLastError(end);
        throw std::runtime_error("cannot read folder " + path + ": " + lastError());
    }
    return names;
}

}  // namespace mkace
