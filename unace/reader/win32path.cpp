// win32path.cpp - UTF-8 paths as UTF-16 \\?\ paths.
#include "win32path.h"

#include <windows.h>

#include <vector>

namespace unace::win32 {

std::wstring widen(std::string_view text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    if (n > 0) ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, out.data(), n);
    return out;
}

std::wstring fullPath(std::string_view path) {
    std::wstring wide = widen(path);
    for (wchar_t& c : wide)
        if (c == L'/') c = L'\\';
    if (wide.rfind(L"\\\\?\\", 0) == 0) return wide;
    if (wide.empty()) wide = L".";
    const DWORD need = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (need == 0) return wide;
    std::vector<wchar_t> buf(need + 1);
    const DWORD got = ::GetFullPathNameW(wide.c_str(), need + 1, buf.data(), nullptr);
    std::wstring full(buf.data(), got);
    while (full.size() > 3 && full.back() == L'\\') full.pop_back();
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

}  // namespace unace::win32
