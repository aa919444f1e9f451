// jsonline.h - a reader for one flat JSON object (strings, numbers, true,
// false, null), enough to read vekunace's listing back as a script would.
#pragma once

#include <map>
#include <string>

namespace clitest {

struct JsonValue {
    enum Kind { String, Number, Bool, Null } kind = Null;
    std::string text;
    double number = 0;
    bool flag = false;
};

struct JsonObject {
    std::map<std::string, JsonValue> members;
    std::string text(const std::string& key) const;
    double number(const std::string& key) const;
    bool boolean(const std::string& key) const;
    bool isNull(const std::string& key) const;
};

// False when the line is not exactly one such object.
bool parseJsonLine(const std::string& line, JsonObject& out);

}  // namespace clitest
