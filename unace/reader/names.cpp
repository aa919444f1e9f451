// names.cpp - entry-name sanitising.
#include "names.h"

#include <cstddef>

namespace unace {

namespace {

// Separators are compared byte by byte, which also works for UTF-8: the bytes of a multi-byte
// character are all 0x80 or above and never match '/' or '\'.
bool isSeparator(char c) { return c == '/' || c == '\\'; }

bool isDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

// The parts are views into `name` and must not outlive it. Empty parts are kept, since the caller
// recognises a UNC or device prefix by two of them in front: "\\srv\share" gives "", "", "srv",
// "share".
std::vector<std::string_view> splitOnSeparators(std::string_view name) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // Running to i == name.size() pushes the last part as well; an empty name gives one empty
    // part.
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || isSeparator(name[i])) {
            parts.push_back(name.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

}  // namespace

std::string displayName(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

NameCheck splitEntryName(std::string_view name, std::vector<std::string>& components) {
    components.clear();
    std::vector<std::string_view> parts = splitOnSeparators(name);
    std::size_t i = 0;

    // \\server\share\..., \\?\C:\..., \\.\device\..., \\?\UNC\server\share\...
    if (parts.size() >= 3 && parts[0].empty() && parts[1].empty()) {
        i = 2;
        bool device = false;
        if (parts[i] == "?" || parts[i] == ".") {
            device = true;
            ++i;
        }
        if (device && i < parts.size() && equalsNoCase(parts[i], "UNC")) {
            // This may step past the end, as with "\\?\UNC\srv"; both loops below test i first, so
            // such a name ends as Empty.
            i += 3;  // UNC, server, share
        } else if (!device) {
            i += 2;  // server, share
        } else if (i < parts.size() && !(parts[i].size() >= 2 && parts[i][1] == ':')) {
            ++i;  // a device name such as \\.\PhysicalDrive0
        }
    }

    // Roots and drive letters, as often as they come: "/", "C:", "C:\C:\".
    for (; i < parts.size(); ++i) {
        // A reference, so that the shortened part is what the next loop sees: "C:x" goes on as
        // "x". The break leaves i on that part.
        std::string_view& p = parts[i];
        while (p.size() >= 2 && isDriveLetter(p[0]) && p[1] == ':') p.remove_prefix(2);
        if (!p.empty()) break;
    }

    for (; i < parts.size(); ++i) {
        std::string_view p = parts[i];
        if (p.empty() || p == ".") continue;
        if (p == "..") {
            // Drops the components gathered so far, so "a/../b" leaves the caller no partial path.
            components.clear();
            return NameCheck::Unsafe;
        }
        components.emplace_back(p);
    }
    return components.empty() ? NameCheck::Empty : NameCheck::Ok;
}

}  // namespace unace
