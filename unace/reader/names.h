// names.h - entry names: display form and the path they may be written to.
//
// An entry name is outside input. It is split on both '\' and '/'; a leading
// root, a UNC or device prefix (\\server\share, \\?\, \\.\) and drive letters
// (also repeated ones, C:\C:\x) are removed, as tar and unzip do; empty and
// "." components are dropped. A ".." component makes the whole name unsafe:
// it is refused, never "repaired" into some other path. Two dots inside a
// component ("terms..exe") are an ordinary name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace unace {

// The name with every '\' turned into '/', otherwise as stored.
std::string displayName(std::string_view name);

enum class NameCheck {
    Ok,      // components hold the relative path below the destination
    Unsafe,  // a ".." component
    Empty,   // nothing left after removing root and drive prefixes
};

// Splits a UTF-8 entry name into the components of a path relative to the
// destination folder.
NameCheck splitEntryName(std::string_view name, std::vector<std::string>& components);

}  // namespace unace
