// names.h - entry names as the tool prints and writes them.
#pragma once

#include <string>

namespace vekunace {

// A name for a terminal or a line-oriented pipe: every control character,
// line breaks included, in caret notation (^J), C1 controls as '?'.
std::string nameText(const std::string& name);

// Text as the inside of a JSON string (quotes not included); bytes that are
// not UTF-8 become U+FFFD.
std::string jsonText(const std::string& text);

// The name as extraction writes it below the destination: root, UNC prefix
// and drive letter removed, "." components dropped. Empty with `reason` set
// when extraction refuses the name.
std::string relativeName(const std::string& name, std::string* reason);

}  // namespace vekunace
