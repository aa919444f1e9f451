// win32path.h - UTF-8 paths of the library as the UTF-16 paths of Windows.
#pragma once

#include <string>
#include <string_view>

namespace unace::win32 {

// UTF-8 to UTF-16; bytes that are not UTF-8 become U+FFFD.
std::wstring widen(std::string_view text);

// The full path of `path` in the \\?\ form (\\?\UNC\server\share\... for a
// share), with '/' turned into '\': such a path is taken as it is, beyond
// MAX_PATH, without the system dropping trailing dots or blanks.
std::wstring fullPath(std::string_view path);

}  // namespace unace::win32
