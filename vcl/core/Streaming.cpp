// Streaming: the property tables, the form-text writer and its reader.
#include "vcl/Streaming.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>

#include "vcl/SysUtils.h"

namespace vcl {

namespace streaming_detail {

// Saves a component as form text and reads it back, guided by a table of published properties for
// each class name. The writer walks a component's table, skips values equal to their defaults, and
// nests the root's children one level deep. For reading, the Lexer cuts the text into tokens, and
// the Reader looks one token ahead, finds or creates components and sets each property as it
// comes. References to other components wait until the whole text has been read, since they may
// name objects that appear later.
TPropertyValue OrdinalValue(std::int64_t v) {
    TPropertyValue p;
    p.Ordinal = v;
    return p;
}

TPropertyValue TextValue(std::string s) {
    TPropertyValue p;
    p.Text = std::move(s);
    return p;
}

// Reader::Assign catches this exception and raises it again with the component and property names
// added.
void WrongClass(const std::string&) { throw EReadError("Invalid property value"); }

}  // namespace streaming_detail

namespace {

using streaming_detail::OrdinalValue;

struct ClassTable {
    std::vector<TPropertyInfo> properties;  // Tag first
};

// The map never moves its entries, so a class's property list stays in place until that class is
// registered again or removed.
std::map<std::string, ClassTable>& Tables() {
    static std::map<std::string, ClassTable> tables;
    return tables;
}

TPropertyInfo TagProperty() {
    return IntegerProperty<TComponent>("Tag", &TComponent::Tag, &TComponent::SetTag, 0);
}

const std::vector<TPropertyInfo>& PropertiesOf(const TComponent* c) {
    // A class without a registered table still streams its Tag.
    static const std::vector<TPropertyInfo> tagOnly{TagProperty()};
    const std::vector<TPropertyInfo>* p = PublishedProperties(c->ClassName());
    return p ? *p : tagOnly;
}

const TPropertyInfo* FindProperty(const std::vector<TPropertyInfo>& props,
                                  const std::string& name) {
    // Ignores case and returns the first match as a pointer into the table, so Tag, being first,
    // wins over a later property of that name.
    for (const auto& p : props)
        if (SameText(p.Name, name)) return &p;
    return nullptr;
}

// --- writing -------------------------------------------------------------------

// 'text' with quotes doubled; control bytes as #nn between the quoted runs.
std::string QuoteString(const std::string& s) {
    // The loop below would produce nothing for an empty string, and the reader needs a token after
    // the equals sign.
    if (s.empty()) return "''";
    std::string out;
    bool inQuote = false;
    // Bytes are taken as unsigned so that those from 128 up, as in UTF-8 text, stay inside the
    // quotes and are not mistaken for control codes. The text it's, a line feed and x comes out as
    // 'it''s'#10'x'.
    for (unsigned char ch : s) {
        if (ch < ' ') {
            if (inQuote) {
                out += '\'';
                inQuote = false;
            }
            out += '#' + std::to_string(ch);
        } else {
            if (!inQuote) {
                out += '\'';
                inQuote = true;
            }
            if (ch == '\'') out += '\'';
            out += static_cast<char>(ch);
        }
    }
    if (inQuote) out += '\'';
    return out;
}

std::string Identifier(const TPropertyInfo& info, std::int64_t ordinal) {
    if (ordinal >= 0 && ordinal < static_cast<std::int64_t>(info.Identifiers.size()))
        return info.Identifiers[static_cast<std::size_t>(ordinal)];
    return std::to_string(ordinal);  // an ordinal the table has no name for
}

std::string FormatValue(const TPropertyInfo& info, const TPropertyValue& v) {
    switch (info.Kind) {
    case TPropertyKind::Integer: return std::to_string(v.Ordinal);
    case TPropertyKind::Boolean: return v.Ordinal ? "True" : "False";
    case TPropertyKind::String: return QuoteString(v.Text);
    case TPropertyKind::Enumeration: return Identifier(info, v.Ordinal);
    case TPropertyKind::Set: {
        std::string out = "[";
        bool first = true;
        // Bit n stands for identifier n. An ordinal of 5 has bits 0 and 2 set, so it gives the
        // first and third names, as in "[a, c]". The reader has the same limit of 32 bits.
        for (int bit = 0; bit < 32; ++bit) {
            if (!(static_cast<std::uint64_t>(v.Ordinal) & (std::uint64_t{1} << bit))) continue;
            if (!first) out += ", ";
            out += Identifier(info, bit);
            first = false;
        }
        return out + "]";
    }
    case TPropertyKind::Component: return v.Component ? v.Component->Name() : "nil";
    }
    return {};
}

// Writes the header, the properties that differ from their defaults, any children and then "end".
// Only the root call visits children, so components owned by a child are not written.
void WriteObject(std::ostringstream& out, const TComponent* c, int indent, bool root) {
    const std::string pad(static_cast<std::size_t>(indent), ' ');
    out << pad << "object ";
    if (!c->Name().empty()) out << c->Name() << ": ";
    out << c->ClassName() << "\n";
    for (const auto& p : PropertiesOf(c)) {
        if (!IsStoredProperty(p, c)) continue;
        TPropertyValue v = p.Get(c);
        if (p.Kind == TPropertyKind::Component && v.Component->Name().empty())
            continue;  // no way to name it
        out << pad << "  " << p.Name << " = " << FormatValue(p, v) << "\n";
    }
    if (root) {
        for (int i = 0; i < c->ComponentCount(); ++i) {
            const TComponent* child = c->Components(i);
            // Children without a name or a registered table are left out.
            if (!child->Name().empty() && PublishedProperties(child->ClassName()))
                WriteObject(out, child, indent + 2, false);
        }
    }
    out << pad << "end\n";
}

// --- reading -------------------------------------------------------------------

enum class Tok { End, Ident, Integer, String, Symbol };

struct Token {
    Tok kind = Tok::End;
    std::string text;  // identifier, symbol, or the decoded string
    std::int64_t number = 0;
    int line = 1;
};

class Lexer {
public:
    explicit Lexer(const std::string& text) : s_(text) {}

    // Returns the next token, and at the end of the text an End token however often it is called.
    Token Next() {
        SkipBlanks();
        Token t;
        // Taken after the blanks, so that errors point to the line where the token starts, even
        // for a string that runs over several lines.
        t.line = line_;
        if (pos_ >= s_.size()) return t;
        unsigned char ch = static_cast<unsigned char>(s_[pos_]);
        if (std::isalpha(ch) || ch == '_') {
            std::size_t start = pos_;
            // Dots belong to identifiers, so a dotted name such as Form1.Button1 is a single
            // token.
            while (pos_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[pos_])) ||
                                        s_[pos_] == '_' || s_[pos_] == '.'))
                ++pos_;
            t.kind = Tok::Ident;
            t.text = s_.substr(start, pos_ - start);
            return t;
        }
        // A sign starts a number only if a digit follows directly. Otherwise it becomes a symbol.
        if (std::isdigit(ch) || ((ch == '-' || ch == '+') && pos_ + 1 < s_.size() &&
                                 std::isdigit(static_cast<unsigned char>(s_[pos_ + 1])))) {
            std::size_t start = pos_;
            ++pos_;
            while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
            t.kind = Tok::Integer;
            t.text = s_.substr(start, pos_ - start);
            try {
                // stoll throws when the digits exceed 64 bits, and that is reported as a read
                // error with the line.
                t.number = std::stoll(t.text);
            } catch (const std::exception&) {
                Fail(t.line, "Invalid integer value '" + t.text + "'");
            }
            return t;
        }
        if (ch == '$') {
            std::size_t start = ++pos_;
            while (pos_ < s_.size() && std::isxdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
            if (pos_ == start) Fail(t.line, "Invalid integer value '$'");
            t.kind = Tok::Integer;
            t.text = s_.substr(start - 1, pos_ - start + 1);
            try {
                // Reads the digits as unsigned and then reinterprets them, so all 16 hex digits
                // can be used: "$FF" is 255 and "$FFFFFFFFFFFFFFFF" is -1. A larger value makes
                // stoull throw.
                t.number = static_cast<std::int64_t>(
                    std::stoull(s_.substr(start, pos_ - start), nullptr, 16));
            } catch (const std::exception&) {
                Fail(t.line, "Invalid integer value '" + t.text + "'");
            }
            return t;
        }
        if (ch == '\'' || ch == '#') {
            t.kind = Tok::String;
            t.text = ReadString();
            return t;
        }
        t.kind = Tok::Symbol;
        t.text = std::string(1, static_cast<char>(ch));
        ++pos_;
        return t;
    }

    [[noreturn]] static void Fail(int line, const std::string& what) {
        throw EReadError("Line " + std::to_string(line) + ": " + what);
    }

private:
    void SkipBlanks() {
        // Control bytes count as blanks too. Each newline passed here moves the line count that
        // error messages use.
        while (pos_ < s_.size() && static_cast<unsigned char>(s_[pos_]) <= ' ') {
            if (s_[pos_] == '\n') ++line_;
            ++pos_;
        }
    }

    // Quoted runs and #nn codes, adjacent or joined by '+' across lines.
    std::string ReadString() {
        std::string out;
        for (;;) {
            if (pos_ < s_.size() && s_[pos_] == '\'') {
                ++pos_;
                for (;;) {
                    // A quoted run must close on its own line. Longer strings are continued with
                    // '+'.
                    if (pos_ >= s_.size() || s_[pos_] == '\n') Fail(line_, "Unterminated string");
                    if (s_[pos_] == '\'') {
                        // Two quotes in a row stand for one quote in the text and do not end the
                        // run.
                        if (pos_ + 1 < s_.size() && s_[pos_ + 1] == '\'') {
                            out += '\'';
                            pos_ += 2;
                            continue;
                        }
                        ++pos_;
                        break;
                    }
                    out += s_[pos_++];
                }
            } else if (pos_ < s_.size() && s_[pos_] == '#') {
                std::size_t start = ++pos_;
                while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_])))
                    ++pos_;
                // One to three digits are allowed, which also keeps stoi within range. The digits
                // are taken greedily, so a digit that belongs to the text after a code has to be
                // quoted, as in #10'5'.
                if (pos_ == start || pos_ - start > 3) Fail(line_, "Invalid character code");
                int code = std::stoi(s_.substr(start, pos_ - start));
                if (code > 255) Fail(line_, "Invalid character code");
                out += static_cast<char>(code);
            } else {
                // A '+' continues the string, possibly on the next line.
                std::size_t save = pos_;
                // The line is saved with the position. If only the position went back, the
                // newlines skipped in the search for '+' would be counted twice.
                int saveLine = line_;
                SkipBlanks();
                if (pos_ < s_.size() && s_[pos_] == '+') {
                    ++pos_;
                    SkipBlanks();
                    // Returns to the outer loop, which reads the next run and appends it to the
                    // same string.
                    if (pos_ < s_.size() && (s_[pos_] == '\'' || s_[pos_] == '#')) continue;
                    Fail(line_, "String expected");
                }
                pos_ = save;
                line_ = saveLine;
                return out;
            }
        }
    }

    // A reference, not a copy: the text must outlive the lexer. ReadComponentText meets this by
    // using its Reader within a single call.
    const std::string& s_;
    std::size_t pos_ = 0;
    int line_ = 1;
};

// A component reference to be set after parsing. The property pointer leads into the class's
// registered table, so that table must not be replaced or removed during a read.
struct Fixup {
    TComponent* component;
    const TPropertyInfo* property;
    std::string target;
};

class Reader {
public:
    // Loads the first token. From then on tok_ holds the token not yet consumed, and each parsing
    // step leaves it on the one after its own part.
    Reader(const std::string& text, TComponent* root) : lex_(text), root_(root) { Advance(); }

    void Read() {
        ReadObject(root_, true);
        if (tok_.kind != Tok::End) Lexer::Fail(tok_.line, "End of text expected");
        // Must come last, since a reference can name an object defined further down in the text.
        ResolveFixups();
    }

private:
    void Advance() { tok_ = lex_.Next(); }

    bool IsIdent(const char* word) const {
        return tok_.kind == Tok::Ident && SameText(tok_.text, word);
    }

    void Expect(const char* symbol) {
        if (tok_.kind != Tok::Symbol || tok_.text != symbol)
            Lexer::Fail(tok_.line, std::string("'") + symbol + "' expected");
        Advance();
    }

    std::string ExpectIdent() {
        if (tok_.kind != Tok::Ident) Lexer::Fail(tok_.line, "Identifier expected");
        std::string s = tok_.text;
        Advance();
        return s;
    }

    // object [Name:] TClass  properties  nested objects  end
    void ReadObject(TComponent* target, bool root) {
        if (!IsIdent("object") && !IsIdent("inherited") && !IsIdent("inline"))
            Lexer::Fail(tok_.line, "'object' expected");
        Advance();
        std::string name;
        // Whether this is the name or the class shows only at the next token. In "object Button1:
        // TButton", Button1 is read as the class first and becomes the name once the colon is
        // seen. In "object TButton" it stays the class.
        std::string className = ExpectIdent();
        if (tok_.kind == Tok::Symbol && tok_.text == ":") {
            Advance();
            name = className;
            className = ExpectIdent();
        }
        // The caller supplies the root object, while nested ones are looked up by name or created.
        TComponent* c = root ? target : NestedComponent(name, className);
        if (root) {
            if (!SameText(className, c->ClassName()))
                throw EReadError("Error reading " + name + ": class " + c->ClassName() +
                                 " expected, " + className + " found");
            // The name in the text fills in only a missing one, so a root that already has a name
            // keeps it.
            if (!name.empty() && c->Name().empty()) c->SetName(name);
        }
        // Taken after the naming above, so that error messages can use the component's name. An
        // unnamed component is shown by its class.
        const std::string label = c->Name().empty() ? c->ClassName() : c->Name();
        const auto& props = PropertiesOf(c);
        while (!IsIdent("end")) {
            if (tok_.kind == Tok::End) Lexer::Fail(tok_.line, "'end' expected");
            if (IsIdent("object") || IsIdent("inherited") || IsIdent("inline")) {
                if (!root) Lexer::Fail(tok_.line, "'end' expected");  // only the root has children
                ReadObject(nullptr, false);
                continue;
            }
            int line = tok_.line;
            std::string prop = ExpectIdent();
            Expect("=");
            const TPropertyInfo* info = FindProperty(props, prop);
            if (!info)
                throw EReadError("Error reading " + label + "." + prop + ": Property " + prop +
                                 " does not exist");
            ReadValue(c, *info, label, line);
        }
        Advance();  // end
    }

    TComponent* NestedComponent(const std::string& name, const std::string& className) {
        // A component the root already has under this name is reused, provided the class matches,
        // so reading into a filled root updates it and does not add a second copy.
        if (TComponent* existing = name.empty() ? nullptr : root_->FindComponent(name)) {
            if (!SameText(existing->ClassName(), className))
                throw EReadError("Error reading " + name + ": class " + existing->ClassName() +
                                 " expected, " + className + " found");
            return existing;
        }
        const TComponentClass* cls = FindComponentClass(className);
        if (!cls) throw EReadError("Class " + className + " not found");
        // The class must have been registered on some palette page, and the root is handed to its
        // factory.
        TComponent* c = cls->Create(root_);
        if (!name.empty()) c->SetName(name);
        return c;
    }

    [[noreturn]] void Invalid(const std::string& label, const TPropertyInfo& info) {
        throw EReadError("Error reading " + label + "." + info.Name + ": Invalid property value");
    }

    std::int64_t OrdinalOf(const TPropertyInfo& info, const std::string& ident,
                           const std::string& label) {
        // The position in Identifiers is the value. Booleans come through here as well, so their
        // list must hold False before True to match what the writer puts out.
        for (std::size_t i = 0; i < info.Identifiers.size(); ++i)
            if (SameText(info.Identifiers[i], ident)) return static_cast<std::int64_t>(i);
        Invalid(label, info);
    }

    // Checks that the token fits the property's kind, converts it and moves past it. Apart from
    // references to named components, the value is set at once.
    void ReadValue(TComponent* c, const TPropertyInfo& info, const std::string& label, int) {
        TPropertyValue v;
        switch (info.Kind) {
        case TPropertyKind::Integer:
            if (tok_.kind != Tok::Integer) Invalid(label, info);
            v.Ordinal = tok_.number;
            Advance();
            break;
        case TPropertyKind::Boolean:
        case TPropertyKind::Enumeration:
            if (tok_.kind != Tok::Ident) Invalid(label, info);
            v.Ordinal = OrdinalOf(info, tok_.text, label);
            Advance();
            break;
        case TPropertyKind::String:
            if (tok_.kind != Tok::String) Invalid(label, info);
            v.Text = tok_.text;
            Advance();
            break;
        case TPropertyKind::Set: {
            Expect("[");
            std::uint64_t bits = 0;
            while (!(tok_.kind == Tok::Symbol && tok_.text == "]")) {
                if (tok_.kind != Tok::Ident) Invalid(label, info);
                std::int64_t bit = OrdinalOf(info, tok_.text, label);
                // Must be checked before the shift: the writer puts out bits 0 to 31 only, so a
                // higher one would be lost on saving.
                if (bit > 31) Invalid(label, info);
                // Names at positions 0 and 2 give 1 | 4 = 5. Repeating a name changes nothing.
                bits |= std::uint64_t{1} << bit;
                Advance();
                // After a comma the loop tests for the closing bracket again, so a comma before it
                // is accepted.
                if (tok_.kind == Tok::Symbol && tok_.text == ",") Advance();
                else if (!(tok_.kind == Tok::Symbol && tok_.text == "]"))
                    Lexer::Fail(tok_.line, "']' expected");
            }
            Advance();
            v.Ordinal = static_cast<std::int64_t>(bits);
            break;
        }
        case TPropertyKind::Component:
            if (tok_.kind != Tok::Ident) Invalid(label, info);
            // The word nil needs no lookup and is assigned at once as a null component. Other
            // names are stored as fixups, and the early return skips the assignment.
            if (!SameText(tok_.text, "nil")) {
                fixups_.push_back(Fixup{c, &info, tok_.text});
                Advance();
                return;
            }
            Advance();
            break;
        }
        Assign(c, info, v, label);
    }

    void Assign(TComponent* c, const TPropertyInfo& info, const TPropertyValue& v,
                const std::string& label) {
        try {
            info.Set(c, v);
        } catch (const EReadError&) {
            // The setter's own exception does not know which component is being read, so it is
            // replaced by one that does.
            Invalid(label, info);
        }
    }

    // The root by its name, one of its components, its owner or a sibling.
    TComponent* Lookup(const std::string& name) const {
        // The first match wins, so a component of the root hides one of the same name in the
        // owner.
        if (SameText(root_->Name(), name)) return root_;
        if (TComponent* c = root_->FindComponent(name)) return c;
        if (TComponent* owner = root_->Owner()) {
            if (SameText(owner->Name(), name)) return owner;
            if (TComponent* c = owner->FindComponent(name)) return c;
        }
        return nullptr;
    }

    void ResolveFixups() {
        // Runs in the order of the text, after the other properties are set, so a setter for a
        // reference finds its component otherwise loaded.
        for (const auto& f : fixups_) {
            const std::string label =
                f.component->Name().empty() ? f.component->ClassName() : f.component->Name();
            TPropertyValue v;
            v.Component = Lookup(f.target);
            // A name that nothing matches is an error and is not treated as nil.
            if (!v.Component)
                throw EReadError("Error reading " + label + "." + f.property->Name +
                                 ": Component " + f.target + " not found");
            Assign(f.component, *f.property, v, label);
        }
    }

    Lexer lex_;
    Token tok_;
    TComponent* root_;
    std::vector<Fixup> fixups_;
};

}  // namespace

bool SamePropertyValue(TPropertyKind kind, const TPropertyValue& a, const TPropertyValue& b) {
    switch (kind) {
    case TPropertyKind::String: return a.Text == b.Text;
    case TPropertyKind::Component: return a.Component == b.Component;
    // Integers, booleans, enumerations and sets all keep their value in Ordinal.
    default: return a.Ordinal == b.Ordinal;
    }
}

bool IsStoredProperty(const TPropertyInfo& info, const TComponent* component) {
    if (!info.Stored) return false;
    if (!info.Default) return true;
    return !SamePropertyValue(info.Kind, info.Get(component), *info.Default);
}

void RegisterPublishedProperties(const std::string& className,
                                 std::vector<TPropertyInfo> properties) {
    ClassTable table;
    // Tag is added here for every class, so callers do not list it themselves.
    table.properties.push_back(TagProperty());
    for (auto& p : properties) table.properties.push_back(std::move(p));
    // Registering a class name again replaces its table, and pointers got earlier from
    // PublishedProperties become invalid. The key is compared exactly, case included.
    Tables()[className] = std::move(table);
}

void UnregisterPublishedProperties(const std::string& className) { Tables().erase(className); }

// Returns null for a class that was not registered, which WriteObject uses to leave out such
// children.
const std::vector<TPropertyInfo>* PublishedProperties(const std::string& className) {
    auto it = Tables().find(className);
    return it == Tables().end() ? nullptr : &it->second.properties;
}

std::string WriteComponentText(const TComponent* component) {
    std::ostringstream out;
    WriteObject(out, component, 0, true);
    return out.str();
}

// The component must already exist and be of the class named in the text. Values are set while
// reading, so after an EReadError those read before the error remain in place.
void ReadComponentText(const std::string& text, TComponent* component) {
    Reader(text, component).Read();
}

}  // namespace vcl
