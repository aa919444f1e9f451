// names.cpp - the name rule of extraction.
#include "names.h"

#include <cstddef>
#include <cstring>

#include "charset.h"

namespace unace {

namespace {

// Separators are compared byte by byte, which also works for UTF-8: the bytes of a multi-byte
// character are all 0x80 or above and never match '/' or '\'.
bool isSeparator(char c) { return c == '/' || c == '\\'; }

bool isDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

// The components of a name one at a time, split on both separators; an
// empty name has one empty component, as "a/" has an empty last one.
class Components {
public:
    explicit Components(std::string_view name) : name_(name) {}
    bool more() const { return pos_ <= name_.size(); }
    std::string_view next() {
        std::size_t end = pos_;
        while (end < name_.size() && !isSeparator(name_[end])) ++end;
        const std::string_view part = name_.substr(pos_, end - pos_);
        pos_ = end + 1;
        return part;
    }
    // True when at least `n` more components follow.
    bool atLeast(std::size_t n) const {
        std::size_t seps = 0;
        for (std::size_t i = pos_; i < name_.size() && seps + 1 < n; ++i)
            if (isSeparator(name_[i])) ++seps;
        return more() && seps + 1 >= n;
    }

private:
    std::string_view name_;
    std::size_t pos_ = 0;
};

// The base of a Windows name: up to the first dot, without trailing blanks
// ("CON .txt" opens the console too).
bool isWindowsDevice(std::string_view c) {
    std::string_view base = c.substr(0, c.find('.'));
    while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
    static constexpr const char* kNames[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* n : kNames)
        if (equalsNoCase(base, n)) return true;
    if (base.size() < 4) return false;
    const std::string_view stem = base.substr(0, 3);
    if (!equalsNoCase(stem, "COM") && !equalsNoCase(stem, "LPT")) return false;
    const std::string_view digit = base.substr(3);
    if (digit.size() == 1) return digit[0] >= '1' && digit[0] <= '9';
    // Superscript one, two and three name the same ports.
    return digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3";
}

const char* windowsProblem(std::string_view c) {
    for (char ch : c) {
        const auto b = static_cast<unsigned char>(ch);
        if (ch == ':') return problem::kStream;
        if (b < 0x20 || std::strchr("<>\"|?*", ch)) return problem::kCharacter;
    }
    if (c.back() == '.' || c.back() == ' ') return problem::kTrailing;
    if (isWindowsDevice(c)) return problem::kDevice;
    return nullptr;
}

}  // namespace

std::string displayName(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

const char* extractPath(std::string_view name, bool directory, NameTarget target,
                        std::string& path) {
    path.clear();
    if (std::memchr(name.data(), 0, name.size())) return problem::kZeroByte;
    const bool windows = target == NameTarget::Windows;
    if (windows && !isValidUtf8(name)) return problem::kNotUtf8;

    Components parts(name);
    std::string_view first;
    bool haveFirst = false;

    // \\server\share\..., \\?\C:\..., \\.\device\..., \\?\UNC\server\share\...
    if (name.size() >= 2 && isSeparator(name[0]) && isSeparator(name[1]) && parts.atLeast(3)) {
        parts.next();
        parts.next();
        std::string_view p = parts.next();
        const bool device = p == "?" || p == ".";
        if (device) {
            p = parts.more() ? parts.next() : std::string_view();
            if (equalsNoCase(p, "UNC")) {
                if (parts.more()) parts.next();  // server
                if (parts.more()) parts.next();  // share
            } else if (p.size() >= 2 && p[1] == ':') {
                first = p;  // \\?\C:\... : the drive goes below
                haveFirst = true;
            }
            // otherwise p was a device name such as PhysicalDrive0
        } else if (parts.more()) {
            parts.next();  // p was the server, this the share
        }
    }

    // Roots and drive letters, as often as they come: "/", "C:", "C:\C:\".
    for (;;) {
        if (!haveFirst) {
            if (!parts.more()) break;
            first = parts.next();
        }
        haveFirst = false;
        while (first.size() >= 2 && isDriveLetter(first[0]) && first[1] == ':')
            first.remove_prefix(2);
        if (!first.empty()) {
            haveFirst = true;
            break;
        }
    }

    for (;;) {
        std::string_view c;
        if (haveFirst) {
            c = first;
            haveFirst = false;
        } else if (parts.more()) {
            c = parts.next();
        } else {
            break;
        }
        if (c.empty() || c == ".") continue;
        const char* why = nullptr;
        if (c == "..") why = problem::kLeaves;
        else if (c.size() > kMaxComponent) why = problem::kTooLong;
        else if (windows) why = windowsProblem(c);
        if (why) {
            path.clear();
            return why;
        }
        if (!path.empty()) path += '/';
        path.append(c);
    }
    if (path.empty() && !directory) return problem::kEmpty;
    return nullptr;
}

void pathComponents(std::string_view path, std::vector<std::string>& out) {
    // The strings already there are filled again: no allocation per entry
    // once they have grown.
    std::size_t count = 0;
    for (std::size_t start = 0; !path.empty();) {
        const std::size_t slash = path.find('/', start);
        const std::string_view part = path.substr(start, slash - start);
        if (count < out.size()) out[count].assign(part);
        else out.emplace_back(part);
        ++count;
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    out.resize(count);
}

std::vector<std::string> pathComponents(std::string_view path) {
    std::vector<std::string> out;
    pathComponents(path, out);
    return out;
}

}  // namespace unace
