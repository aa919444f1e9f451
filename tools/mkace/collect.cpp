// collect.cpp - from command-line paths to archive names.
#include "collect.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <stdexcept>

namespace mkace {
namespace {

// Turns a path argument into a flat list of items, each with its path on disk and its name in the
// archive. collect identifies the file to leave out, archiveName checks and converts the argument
// once, and walk then descends, extending path and name side by side. Results are appended to the
// caller's list, so several calls add up, and items found before an exception stay in it.
std::string archiveName(const std::string& path) {
    if (!path.empty() && path.front() == '/')
        throw std::runtime_error("absolute path refused: " + path);
    std::string name;
    std::size_t start = 0;
    // Empty parts and "." drop out, so "./a//b/" gives "a\b" and "." gives an empty name.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        if (part == "..") throw std::runtime_error("path with '..' refused: " + path);
        if (!part.empty() && part != ".") {
            if (part.find('\\') != std::string::npos || part.find(':') != std::string::npos)
                throw std::runtime_error("name with '\\' or ':' cannot be stored: " + path);
            if (!name.empty()) name += '\\';
            name += part;
        }
        start = end + 1;
    }
    return name;
}

// Device and inode identify a file however its path is spelled.
struct FileId {
    dev_t dev = 0;
    ino_t ino = 0;
    bool valid = false;
};

void walk(const std::string& path, const std::string& name, const FileId& skip,
          std::vector<Item>& out) {
    struct stat st {};
    // lstat looks at a link itself, so links are seen below and not followed.
    if (lstat(path.c_str(), &st) != 0)
        throw std::runtime_error("cannot read " + path + ": " + std::strerror(errno));
    if (skip.valid && st.st_dev == skip.dev && st.st_ino == skip.ino) return;
    if (S_ISLNK(st.st_mode)) {
        std::cerr << "mkace: skipping symbolic link " << path << "\n";
        return;
    }
    Item item{path,
              name,
              S_ISDIR(st.st_mode),
              static_cast<std::int64_t>(st.st_mtime),
              static_cast<std::uint64_t>(st.st_size),
              (st.st_mode & S_IWUSR) == 0};
    if (!S_ISDIR(st.st_mode)) {
        if (!S_ISREG(st.st_mode)) {
            std::cerr << "mkace: skipping special file " << path << "\n";
            return;
        }
        out.push_back(item);
        return;
    }
    // An empty name means the working directory: it gets no entry, but its children do.
    if (!name.empty()) out.push_back(item);
    DIR* dir = opendir(path.c_str());
    if (!dir) throw std::runtime_error("cannot open folder " + path + ": " + std::strerror(errno));
    std::vector<std::string> children;
    while (dirent* d = readdir(dir)) {
        const std::string child = d->d_name;
        if (child != "." && child != "..") children.push_back(child);
    }
    // The folder is read and closed before descending, so deep trees do not pile up open handles.
    closedir(dir);
    std::sort(children.begin(), children.end());
    for (const auto& child : children) {
        // Child names do not pass through archiveName, so the same refusal is repeated here.
        if (child.find('\\') != std::string::npos || child.find(':') != std::string::npos)
            throw std::runtime_error("name with '\\' or ':' cannot be stored: " + path + "/" +
                                     child);
        walk(path + "/" + child, name.empty() ? child : name + "\\" + child, skip, out);
    }
}

}  // namespace

void collect(const std::string& path, const std::string& exclude, std::vector<Item>& out) {
    FileId skip;
    struct stat st {};
    // If the archive does not exist yet, skip stays invalid and nothing is left out.
    if (stat(exclude.c_str(), &st) == 0) skip = {st.st_dev, st.st_ino, true};
    walk(path, archiveName(path), skip, out);
}

}  // namespace mkace
