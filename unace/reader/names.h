// names.h - entry names: display form and the path extraction writes.
//
// An entry name is outside input. It is split on both '\' and '/'; a leading
// root, a UNC or device prefix (\\server\share, \\?\, \\.\) and drive letters
// (also repeated ones, C:\C:\x, and drive-relative C:x) are removed, as tar
// and unzip do; empty and "." components are dropped. Whatever could still
// reach outside the destination, or name something else than what is
// stored, makes the whole name refused: it is never "repaired" into some
// other path. Two dots inside a component ("terms..exe") are an ordinary
// name.
//
// This is the one rule for every layer: the listing's ExtractName and
// NameProblem, extraction, flat extraction and conversion all take its
// result, so each shows the same name or the same reason.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace unace {

// The name with every '\' turned into '/', otherwise as stored.
std::string displayName(std::string_view name);

// The file systems a name is checked for. Windows refuses more: reserved
// device names (CON, NUL, COM1, ... with any extension), components that end
// in a dot or a blank (Windows drops them, so "a." and "a" are one file),
// ':' (a stream), the characters Windows does not allow in names, and bytes
// that are not UTF-8 (its names are Unicode).
enum class NameTarget { Posix, Windows };

#if defined(_WIN32)
constexpr NameTarget kNativeNames = NameTarget::Windows;
#else
constexpr NameTarget kNativeNames = NameTarget::Posix;
#endif

// Why a name is refused: short, stable English texts, shown as they are by
// every layer (NameProblem, the tool, the component).
namespace problem {
inline constexpr const char kLeaves[] = "leaves the destination (..)";
inline constexpr const char kEmpty[] = "names nothing below the destination";
inline constexpr const char kZeroByte[] = "contains a zero byte";
inline constexpr const char kTooLong[] = "a component is longer than 255 bytes";
inline constexpr const char kDevice[] = "a reserved device name (CON, NUL, COM1, ...)";
inline constexpr const char kTrailing[] = "a component ends in a dot or a blank";
inline constexpr const char kStream[] = "contains ':' (a stream or a drive)";
inline constexpr const char kCharacter[] =
    "a character Windows does not allow (<>\"|?* or a control)";
inline constexpr const char kNotUtf8[] = "not valid UTF-8 (Windows names are Unicode)";
}  // namespace problem

// The longest component a file system takes.
constexpr std::size_t kMaxComponent = 255;

// The rule. `name` is the entry name's bytes as they would go to disk (UTF-8
// for OEM hosts, the stored bytes for the others). On success returns null
// and sets `path` to the relative path below the destination, components
// joined with '/'; a folder entry whose name leaves nothing is the
// destination itself and gets "". Otherwise returns the reason and clears
// `path`. `path` keeps its capacity: a walk reuses one string.
const char* extractPath(std::string_view name, bool directory, NameTarget target,
                        std::string& path);

// The components of a path extractPath made; the second form fills `out`
// again, reusing its strings.
std::vector<std::string> pathComponents(std::string_view path);
void pathComponents(std::string_view path, std::vector<std::string>& out);

}  // namespace unace
