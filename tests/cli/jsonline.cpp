// jsonline.cpp - the flat JSON reader.
#include "jsonline.h"

#include <cstdlib>

namespace clitest {

namespace {

// Reads one line as a single flat JSON object by moving a cursor forward through the text, and
// answers lookups on the result by key. parseJsonLine drives the reader through key, colon and
// value for as long as a comma follows, then demands the closing brace and the end of the line.
// Each step starts where the previous one left the cursor, and the first false return ends the
// parse. The lookups check the stored kind, so a missing key or another kind yields a fallback
// value, not an error.
struct Reader {
    const std::string& s;
    std::size_t i = 0;

    void space() {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    }
    // Blanks are skipped even when the character does not match, but the character itself is
    // consumed only on a match, so a caller can go on to try another one.
    bool eat(char c) {
        space();
        if (i < s.size() && s[i] == c) {
            ++i;
            return true;
        }
        return false;
    }
    // Four hex digits give at most 0xFFFF, so three bytes are the longest form; 0xE9 becomes 0xC3
    // 0xA9.
    static void utf8(std::string& out, unsigned cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    bool string(std::string& out) {
        if (!eat('"')) return false;
        while (i < s.size()) {
            const char c = s[i++];
            if (c == '"') return true;
            // Without the cast, bytes from 0x80 up would be negative where char is signed and be
            // refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20) return false;  // raw control character
            if (c != '\\') {
                out += c;
                continue;
            }
            if (i >= s.size()) return false;
            const char e = s[i++];
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                if (i + 4 > s.size()) return false;
                utf8(out, static_cast<unsigned>(std::strtoul(s.substr(i, 4).c_str(), nullptr, 16)));
                i += 4;
                break;
            }
            default: return false;
            }
        }
        return false;
    }
    bool value(JsonValue& v) {
        space();
        if (i >= s.size()) return false;
        if (s[i] == '"') {
            v.kind = JsonValue::String;
            return string(v.text);
        }
        for (const char* word : {"true", "false", "null"}) {
            const std::string w = word;
            if (s.compare(i, w.size(), w) == 0) {
                i += w.size();
                v.kind = w == "null" ? JsonValue::Null : JsonValue::Bool;
                v.flag = w == "true";
                return true;
            }
        }
        char* end = nullptr;
        v.number = std::strtod(s.c_str() + i, &end);
        // strtod leaves end at its start when it converts nothing, which is how a nested object or
        // array is refused.
        if (end == s.c_str() + i) return false;
        i = static_cast<std::size_t>(end - s.c_str());
        v.kind = JsonValue::Number;
        return true;
    }
};

}  // namespace

bool parseJsonLine(const std::string& line, JsonObject& out) {
    Reader r{line};
    if (!r.eat('{')) return false;
    if (!r.eat('}')) {
        do {
            std::string key;
            JsonValue v;
            if (!r.string(key) || !r.eat(':') || !r.value(v)) return false;
            // A repeated key keeps its last value, and members stored before a later failure stay
            // in out.
            out.members[key] = v;
        } while (r.eat(','));
        if (!r.eat('}')) return false;
    }
    r.space();
    // Trailing blanks are accepted; other text after the brace makes the line fail.
    return r.i == line.size();
}

std::string JsonObject::text(const std::string& key) const {
    auto it = members.find(key);
    return it != members.end() && it->second.kind == JsonValue::String ? it->second.text : "";
}
double JsonObject::number(const std::string& key) const {
    auto it = members.find(key);
    return it != members.end() && it->second.kind == JsonValue::Number ? it->second.number : -1;
}
bool JsonObject::boolean(const std::string& key) const {
    auto it = members.find(key);
    return it != members.end() && it->second.kind == JsonValue::Bool && it->second.flag;
}
bool JsonObject::isNull(const std::string& key) const {
    auto it = members.find(key);
    return it != members.end() && it->second.kind == JsonValue::Null;
}

}  // namespace clitest
