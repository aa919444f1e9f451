// md5.h - MD5 of a byte string as 32 lower-case hex digits (to compare
// extracted files with the fixtures' checksum lists).
#pragma once

#include <string>
#include <string_view>

namespace testace {
std::string md5Hex(std::string_view data);
}
