// disk.h - what mkace asks of the file system while it walks its paths;
// disk_posix.cpp and disk_win32.cpp, one of them built. Paths are UTF-8 on
// Windows (the program's code page), bytes elsewhere.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mkace {

enum class Kind { File, Folder, Link, Other };

// One path as found: without following a link (or, on Windows, any other
// reparse point) at its end, unless `follow`.
struct Node {
    Kind kind = Kind::Other;
    std::int64_t mtime = 0;  // seconds since 1970, UTC
    std::uint64_t size = 0;
    bool readOnly = false;
    // Which file it is, to recognise the same file under another name.
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
};

// Fills `node` for `path`; on failure returns the system's reason.
bool inspect(const std::string& path, Node& node, std::string& reason, bool follow = false);

// The names in folder `path` ("." and ".." left out), in no set order.
// Throws std::runtime_error("cannot open folder PATH: reason").
std::vector<std::string> folderNames(const std::string& path);

}  // namespace mkace
