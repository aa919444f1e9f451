// comment.h - archive and entry comments.
//
// A comment is its own bit stream: the length (15 bits), one code table of
// the main alphabet (widths up to 11), then symbols. 0..255 are bytes,
// 256+k copies k+2 bytes from where the same two preceding bytes were last
// seen (a 511-entry table indexed by their sum, updated at every symbol).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace acewriter {

// Longest text a comment holds (the length field has 15 bits).
constexpr std::size_t kMaxCommentLength = 32767;

std::vector<std::uint8_t> encodeComment(std::string_view text);

}  // namespace acewriter
