// disk_posix.cpp - mkace's walk on POSIX: lstat and readdir.
#include "disk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace mkace {

bool inspect(const std::string& path, Node& node, std::string& reason, bool follow) {
    struct stat st {};
    // lstat describes a link itself, stat what it leads to; so Kind::Link can only come out when
    // follow is false.
    if ((follow ? stat(path.c_str(), &st) : lstat(path.c_str(), &st)) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    node.kind = S_ISLNK(st.st_mode)   ? Kind::Link
                : S_ISDIR(st.st_mode) ? Kind::Folder
                : S_ISREG(st.st_mode) ? Kind::File
                                      : Kind::Other;
    node.mtime = static_cast<std::int64_t>(st.st_mtime);
    node.size = static_cast<std::uint64_t>(st.st_size);
    // Looks at the owner's write bit alone, not at whether this process may write the file.
    node.readOnly = (st.st_mode & S_IWUSR) == 0;
    node.volume = static_cast<std::uint64_t>(st.st_dev);
    // An inode number is unique only within its device, so volume and index have to be compared
    // together.
    node.index = static_cast<std::uint64_t>(st.st_ino);
    return true;
}

std::vector<std::string> folderNames(const std::string& path) {
    DIR* dir = opendir(path.c_str());
    if (!dir) throw std::runtime_error("cannot open folder " + path + ": " + std::strerror(errno));
    std::vector<std::string> names;
    while (dirent* d = readdir(dir)) {
        const std::string name = d->d_name;
        // Keeping "." or ".." would send walk back into the same folder or its parent. d_name is
        // copied first, as the next readdir may overwrite it.
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    return names;
}

}  // namespace mkace
