// names.h - entry names and archive text as the tool prints them.
#pragma once

#include <string>
#include <string_view>

namespace vekunace {

// A name for a terminal or a line-oriented pipe: every control character,
// line breaks included, in caret notation (^J), C1 controls as '?'.
std::string nameText(const std::string& name);
// The same, appended to `out`.
void appendNameText(std::string& out, std::string_view name);

// Text as the inside of a JSON string (quotes not included); bytes that are
// not UTF-8 become U+FFFD.
std::string jsonText(const std::string& text);

// Whether a command-line word ends with a folder separator: '/', and on
// Windows '\' too (what marks a word as the destination folder).
bool endsWithSeparator(const std::string& word);
// `path` without the separators at its end; a root keeps its own ("/",
// and on Windows "C:\").
void dropTrailingSeparators(std::string& path);

}  // namespace vekunace
