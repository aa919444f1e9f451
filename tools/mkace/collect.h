// collect.h - the entries mkace stores for its PATH arguments.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mkace {

struct Item {
    std::string path;  // on disk, relative to the working directory
    std::string name;  // in the archive, '\' separated
    bool directory = false;
    std::int64_t mtime = 0;
    std::uint64_t size = 0;
    bool readOnly = false;
};

// Walks PATH (a file or a folder, relative to the working directory; no
// absolute paths, no '..'), folders first and then their contents in name
// order. "." stores the contents of the working directory. Symbolic links
// are skipped with a note on stderr, and so is the file `exclude` (the
// archive being written, if it exists already). Throws std::runtime_error.
void collect(const std::string& path, const std::string& exclude, std::vector<Item>& out);

}  // namespace mkace
