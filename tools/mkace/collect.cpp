// collect.cpp - from command-line paths to archive names.
#include "collect.h"

#include "disk.h"

#include <algorithm>
#include <iostream>
#include <stdexcept>

namespace mkace {
namespace {

// The separators a PATH argument may use.
#if defined(_WIN32)
constexpr const char* kSeparators = "/\\";
#else
// A backslash is an ordinary name character outside Windows, so it does not split a path here;
// archiveName refuses it instead.
constexpr const char* kSeparators = "/";
#endif

bool absolute(const std::string& path) {
#if defined(_WIN32)
    // C:x is relative to the drive's own working directory: no better.
    if (path.size() >= 2 && path[1] == ':') return true;
#endif
    // The empty test comes first because front() is undefined on an empty string.
    return !path.empty() && std::string(kSeparators).find(path.front()) != std::string::npos;
}

// Splits at the separators and joins the parts again with '\', dropping empty and "." parts:
// "./a//b/" gives "a\b". A path of nothing but such parts gives an empty name, which walk takes as
// a folder without an entry of its own.
std::string archiveName(const std::string& path) {
    if (absolute(path)) throw std::runtime_error("absolute path refused: " + path);
    std::string name;
    std::size_t start = 0;
    // The bound is <= so that start may equal the size after a trailing separator; substr then
    // yields an empty part, and the next start is past the end.
    while (start <= path.size()) {
        std::size_t end = path.find_first_of(kSeparators, start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        if (part == "..") throw std::runtime_error("path with '..' refused: " + path);
        if (!part.empty() && part != ".") {
            // '\' separates folders in the archive, so a part holding one would come out as two.
            if (part.find('\\') != std::string::npos || part.find(':') != std::string::npos)
                throw std::runtime_error("name with '\\' or ':' cannot be stored: " + path);
            if (!name.empty()) name += '\\';
            name += part;
        }
        start = end + 1;
    }
    return name;
}

struct FileId {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    bool valid = false;
};

// Appends the entry for path, then calls itself for each child. Links return before any descent,
// so a link cycle cannot trap it.
void walk(const std::string& path, const std::string& name, const FileId& skip,
          std::vector<Item>& out) {
    Node node;
    std::string reason;
    if (!inspect(path, node, reason))
        throw std::runtime_error("cannot read " + path + ": " + reason);
    // Compared by identity, not by name, so another spelling of the path or a hard link is skipped
    // too.
    if (skip.valid && node.volume == skip.volume && node.index == skip.index) return;
    if (node.kind == Kind::Link) {
        std::cerr << "mkace: skipping symbolic link " << path << "\n";
        return;
    }
    const bool folder = node.kind == Kind::Folder;
    Item item{path, name, folder, node.mtime, node.size, node.readOnly};
    if (!folder) {
        if (node.kind != Kind::File) {
            std::cerr << "mkace: skipping special file " << path << "\n";
            return;
        }
        out.push_back(item);
        return;
    }
    if (!name.empty()) out.push_back(item);
    std::vector<std::string> children = folderNames(path);
    // folderNames gives no set order; sorting makes the entry order repeatable.
    std::sort(children.begin(), children.end());
    for (const auto& child : children) {
        if (child.find('\\') != std::string::npos || child.find(':') != std::string::npos)
            throw std::runtime_error("name with '\\' or ':' cannot be stored: " + path + "/" +
                                     child);
        walk(path + "/" + child, name.empty() ? child : name + "\\" + child, skip, out);
    }
}

}  // namespace

void collect(const std::string& path, const std::string& exclude, std::vector<Item>& out) {
    FileId skip;
    Node node;
    std::string reason;
    // Follows a link, since the file to leave out is the one behind it. When inspect fails, skip
    // stays invalid and nothing is left out.
    if (inspect(exclude, node, reason, true)) skip = {node.volume, node.index, true};
    walk(path, archiveName(path), skip, out);
}

}  // namespace mkace
