// select.cpp - entry selection by name and pattern.
#include "select.h"

#include "console.h"

namespace vekunace {

namespace {

// Picks the entries of a run by matching names against shell patterns. patternMatches() strips
// trailing slashes, tries the name and its parent folders, then, where allowed, its trailing
// parts. Selection::take() lets an exclude win over a name and records in matched_ which names
// hit; unmatched() reads that record, so it is complete only after the last entry went through
// take().
bool matchesWhole(const std::string& pattern, const std::string& name) {
    return shellMatch(pattern, name);
}

// The pattern against the name and against each folder the name lies in.
bool matchesOrContains(const std::string& pattern, const std::string& name) {
    if (matchesWhole(pattern, name)) return true;
    for (std::size_t slash = name.find('/'); slash != std::string::npos;
         slash = name.find('/', slash + 1))
        if (matchesWhole(pattern, name.substr(0, slash))) return true;
    return false;
}

}  // namespace

bool patternMatches(const std::string& pattern, std::string name, bool anyDepth) {
    while (!name.empty() && name.back() == '/') name.pop_back();
    std::string p = pattern;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    if (matchesOrContains(p, name)) return true;
    // A pattern with a slash stays anchored at the start of the name. Without one, "b" misses
    // "a/b/c" and its folders above, then hits folder "b" of the trailing part "b/c".
    if (!anyDepth || p.find('/') != std::string::npos) return false;
    // At any depth: the name's trailing parts, one folder less each time.
    for (std::size_t slash = name.find('/'); slash != std::string::npos;
         slash = name.find('/', slash + 1))
        if (matchesOrContains(p, name.substr(slash + 1))) return true;
    return false;
}

// matched_ takes its size from the member names_, the parameter having been moved from; this needs
// names_ declared before matched_.
Selection::Selection(std::vector<std::string> names, std::vector<std::string> excludes,
                     bool anyDepth)
    : names_(std::move(names)),
      excludes_(std::move(excludes)),
      matched_(names_.size(), false),
      anyDepth_(anyDepth) {}

bool Selection::take(const std::string& entryName) {
    // Excludes match at any depth whatever anyDepth_ says. An excluded entry marks nothing in
    // matched_, so a name whose entries are all excluded counts as unmatched.
    for (const std::string& e : excludes_)
        if (patternMatches(e, entryName)) return false;
    if (names_.empty()) return true;
    bool taken = false;
    // No early exit, because every name that matches this entry has to be marked.
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (patternMatches(names_[i], entryName, anyDepth_)) {
            matched_[i] = true;
            taken = true;
        }
    return taken;
}

std::vector<std::string> Selection::unmatched() const {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (!matched_[i]) out.push_back(names_[i]);
    return out;
}

}  // namespace vekunace
