// select.h - which entries a run takes: names and shell patterns given on
// the command line, less the --exclude patterns.
//
// A pattern (*, ?, [...]; '*' does not cross '/') matches an entry name
// exactly, or a folder the entry lies in; a pattern without '/' matches at
// any depth (its last components), as bsdtar does by default.
#pragma once

#include <string>
#include <vector>

namespace vekunace {

class Selection {
public:
    // `anyDepth`: a name or pattern without '/' matches at any depth too.
    Selection(std::vector<std::string> names, std::vector<std::string> excludes,
              bool anyDepth = true);

    // Whether the entry is taken; remembers which names matched.
    bool take(const std::string& entryName);

    // The names and patterns that matched no entry so far.
    std::vector<std::string> unmatched() const;

    bool selectsAll() const { return names_.empty() && excludes_.empty(); }

private:
    std::vector<std::string> names_;
    std::vector<std::string> excludes_;
    std::vector<bool> matched_;
    bool anyDepth_;
};

bool patternMatches(const std::string& pattern, std::string name, bool anyDepth = true);

}  // namespace vekunace
