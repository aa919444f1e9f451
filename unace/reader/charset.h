// charset.h - entry names and comments as UTF-8.
//
// ACE records no encoding. DOS, OS/2 and Windows creators write their OEM
// code page, taken here as code page 437; every other host is taken to write
// UTF-8, and whatever is not valid UTF-8 becomes U+FFFD. Bytes below 0x80 map
// to themselves either way, so no conversion can create a separator or a dot.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace unace {

// True for the hosts whose text is in an OEM code page (DOS, OS/2, Win32, NT).
bool hostUsesOemCodePage(std::uint8_t host);

// Code page 437 to UTF-8.
std::string oemToUtf8(std::string_view text);

// True when every byte below 0x80: such text is the same in every encoding.
bool isAscii(std::string_view text);

// True when `text` is valid UTF-8 (no overlong forms, no surrogates).
bool isValidUtf8(std::string_view text);

// Valid UTF-8 as it is; each invalid byte becomes U+FFFD.
std::string repairUtf8(std::string_view text);

// Name or comment bytes of an archive written on `host`, as UTF-8.
std::string hostTextToUtf8(std::string_view text, std::uint8_t host);

}  // namespace unace
