// Paths, files and folders: the one place of the platform layer that knows
// the system's path syntax. On Linux the separator is '/', there are no
// drive letters, the drive root is "/" and the drives are the mounted file
// systems. A Windows build replaces the definitions in the first block.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <mntent.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "vcl/SysUtils.h"

namespace vcl {

// --- path syntax ---------------------------------------------------------------

char PathDelim() { return '/'; }
char DriveDelim() { return '\0'; }

const std::string& PathDelimiters() {
    static const std::string delimiters = "/";
    return delimiters;
}

bool IsPathDelimiter(const std::string& s, std::size_t index) {
    // An index past the end answers false, so callers need no range check of their own.
    return index < s.size() && s[index] == PathDelim();
}

bool IsDriveRoot(const std::string& path) { return path == "/"; }

// An absolute path has the drive "/", a relative one has none.
std::string ExtractFileDrive(const std::string& path) {
    return !path.empty() && path[0] == '/' ? "/" : "";
}

// --- splitting -------------------------------------------------------------------

namespace {

std::size_t LastDelimiter(const std::string& path) { return path.find_last_of(PathDelimiters()); }

}  // namespace

std::string ExtractFileName(const std::string& path) {
    std::size_t p = LastDelimiter(path);
    // A path ending in a delimiter has an empty file name: "/a/b/" gives "", while "b" gives "b".
    return p == std::string::npos ? path : path.substr(p + 1);
}

std::string ExtractFilePath(const std::string& path) {
    std::size_t p = LastDelimiter(path);
    // The delimiter stays on the result, so that ExtractFilePath plus ExtractFileName gives back
    // the original path.
    return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

std::string ExtractFileDir(const std::string& path) {
    std::string dir = ExtractFilePath(path);
    // Removes the one trailing delimiter but spares the root: "/etc/hosts" gives "/etc", "/hosts"
    // gives "/".
    if (dir.size() > 1 && !IsDriveRoot(dir) && dir.back() == PathDelim()) dir.pop_back();
    return dir;
}

std::string ExtractFileExt(const std::string& path) {
    // Works on the file name alone so that a dot in a folder name does not count. "a.tar.gz" gives
    // ".gz", and a name such as ".profile" is all extension.
    std::string name = ExtractFileName(path);
    std::size_t p = name.rfind('.');
    return p == std::string::npos ? std::string() : name.substr(p);
}

std::string IncludeTrailingPathDelimiter(const std::string& path) {
    if (!path.empty() && path.back() == PathDelim()) return path;
    return path + PathDelim();
}

std::string ExcludeTrailingPathDelimiter(const std::string& path) {
    std::string r = path;
    while (r.size() > 1 && r.back() == PathDelim() && !IsDriveRoot(r)) r.pop_back();
    return r;
}

// Works on the text alone: the path need not exist and symbolic links are not followed. From
// "/a/./b/../c/" the parts become a and c, and the result is "/a/c/".
std::string ExpandFileName(const std::string& path) {
    std::string full = path;
    if (full.empty() || full[0] != '/') full = IncludeTrailingPathDelimiter(GetCurrentDir()) + full;
    std::vector<std::string> parts;
    std::stringstream ss(full);
    std::string part;
    while (std::getline(ss, part, '/')) {
        // Leading and doubled slashes show up as empty parts and are dropped together with ".".
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // A ".." at the root has nothing to remove and is ignored, so "/../a" becomes "/a".
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string out;
    for (const auto& p : parts) out += "/" + p;
    if (out.empty()) out = "/";
    // Splitting loses a trailing slash, so it is put back here. The root already ends in one.
    if (full.size() > 1 && full.back() == '/' && out != "/") out += '/';
    return out;
}

// --- the file system -----------------------------------------------------------

bool FileExists(const std::string& path) {
    struct stat st;
    // stat follows symbolic links, so a link counts as its target and a dangling link as missing.
    // Whatever exists and is not a directory, devices included, counts as a file.
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

// Turns an errno value into an exception that carries both a readable text and the original code.
// Codes without a text of their own show their number.
[[noreturn]] void RaiseInOut(int code) {
    std::string text;
    switch (code) {
    case ENOENT: text = "File not found"; break;
    case EACCES:
    case EPERM:
    case EROFS: text = "File access denied"; break;
    case EMFILE:
    case ENFILE: text = "Too many open files"; break;
    case ENOSPC: text = "Disk full"; break;
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL: text = "Invalid filename"; break;
    default: text = "I/O error " + std::to_string(code); break;
    }
    throw EInOutError(text, code);
}

}  // namespace

void MkDir(const std::string& path) {
    if (path.empty()) RaiseInOut(ENOENT);
    // The mode is reduced by the process umask. Parent folders are not created, so a missing one
    // raises ENOENT. An existing path raises EEXIST, which gets the numbered default text.
    if (::mkdir(path.c_str(), 0777) != 0) RaiseInOut(errno);
}

void RmDir(const std::string& path) {
    if (path.empty()) RaiseInOut(ENOENT);
    // rmdir removes only empty directories, so a folder with contents raises an error.
    if (::rmdir(path.c_str()) != 0) RaiseInOut(errno);
}

std::string GetCurrentDir() {
    std::string buf(4096, '\0');
    while (::getcwd(buf.data(), buf.size()) == nullptr) {
        // ERANGE means the buffer was too small, so it is doubled and the call repeated. On other
        // errors, such as a deleted working directory, the result is empty.
        if (errno != ERANGE) return {};
        buf.resize(buf.size() * 2);
    }
    // Copies up to the terminating zero, leaving out the unused rest of the buffer.
    return std::string(buf.c_str());
}

bool SetCurrentDir(const std::string& path) { return !path.empty() && ::chdir(path.c_str()) == 0; }

std::vector<std::string> ListSubdirectories(const std::string& path) {
    std::vector<std::string> names;
    DIR* d = ::opendir(path.c_str());
    // A folder that cannot be opened gives an empty list, the same as one without subfolders.
    if (!d) return names;
    std::string base = IncludeTrailingPathDelimiter(path);
    while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n == "." || n == "..") continue;
        // Checks each entry with stat instead of the entry's type field, so links to directories
        // are listed too.
        if (DirectoryExists(base + n)) names.push_back(n);
    }
    ::closedir(d);
    // readdir returns names in no set order, so they are sorted for a stable listing.
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return AnsiCompareText(a, b) < 0; });
    return names;
}

std::vector<std::string> DriveRoots() {
    static const char* const pseudo[] = {
        "proc",       "sysfs",   "devtmpfs", "devpts",      "tmpfs",      "cgroup",    "cgroup2",
        "securityfs", "pstore",  "debugfs",  "tracefs",     "mqueue",     "hugetlbfs", "configfs",
        "fusectl",    "bpf",     "autofs",   "binfmt_misc", "rpc_pipefs", "nsfs",      "efivarfs",
        "ramfs",      "overlay", "squashfs", "selinuxfs"};
    // The root is put in beforehand, so it is listed even if its own file system type is in the
    // skipped table or the mount table cannot be read.
    std::vector<std::string> roots{"/"};
    // The C library reads the mount table and undoes its octal escapes. (Not
    // QStorageInfo: this half of the platform layer stands without Qt, and
    // Qt leaves out mounts by rules of its own.)
    FILE* mounts = ::setmntent("/proc/self/mounts", "r");
    if (!mounts) return roots;
    mntent entry;
    char buf[4096];
    while (::getmntent_r(mounts, &entry, buf, sizeof buf)) {
        // The entry's pointers lead into buf, which the next getmntent_r call overwrites, so both
        // strings are copied.
        std::string type = entry.mnt_type, dir = entry.mnt_dir;
        if (std::find(std::begin(pseudo), std::end(pseudo), type) != std::end(pseudo)) continue;
        // A folder mounted over several times appears once, and mounts placed on a single file are
        // left out.
        if (std::find(roots.begin(), roots.end(), dir) == roots.end() && DirectoryExists(dir))
            roots.push_back(dir);
    }
    ::endmntent(mounts);
    return roots;
}

}  // namespace vcl
