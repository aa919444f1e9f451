// Hostile entry names through every verb that writes or shows them: `x`,
// `e`, `c` (read back with bsdtar) and `l --json` give each entry the same
// path, or refuse it with the same reason. Each archive holds one entry,
// stored unchecked by our writer.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "acewriter/acewriter.h"
#include "jsonline.h"
#include "process.h"
#include "testarchive.h"

namespace {

namespace fs = std::filesystem;

const std::string kTool = VEKUNACE_BIN;

struct NameCase {
    const char* label;
    std::string stored;   // the name's bytes in the archive
    std::string path;     // the path every verb gives; "" when refused
    std::string refusal;  // the reason every verb shows when refused
};

std::ostream& operator<<(std::ostream& os, const NameCase& c) { return os << c.label; }

const std::string kLongComponent(1000, 'L');
// 1,000 bytes in components of 99 and a separator each.
std::string longPath() {
    std::string p;
    while (p.size() + 100 < 1000) p += std::string(99, 'd') + "/";
    p += std::string(1000 - p.size(), 'f');
    return p;
}

const NameCase kNames[] = {
    {"DriveAndRoot", "\\C:\\Windows\\evil.dll", "Windows/evil.dll", ""},
    {"UncPrefix", "\\\\srv\\share\\y.txt", "y.txt", ""},
    {"SlashDrive", "/D:/z", "z", ""},
    {"RepeatedDrives", "C:\\C:\\again.txt", "again.txt", ""},
    {"DriveRelative", "C:x.txt", "x.txt", ""},
    {"Absolute", "/etc/vek-passwd", "etc/vek-passwd", ""},
    {"Backslashes", "dir\\sub\\f.txt", "dir/sub/f.txt", ""},
    {"DotComponents", ".\\a\\.\\b.txt", "a/b.txt", ""},
    {"TwoDotsInAName", "terms..txt", "terms..txt", ""},
    {"DotDot", "..", "", "leaves the destination (..)"},
    {"DotDotInside", "a\\..\\..\\b.txt", "", "leaves the destination (..)"},
    {"DotDotAfterRoot", "\\..\\up.txt", "", "leaves the destination (..)"},
    {"ZeroByte", std::string("nul\0byte.txt", 12), "", "contains a zero byte"},
    {"NotUtf8", "Gr\xFC\xFC\x65.txt", "Gr\xFC\xFC\x65.txt", ""},
    {"LongPath", longPath(), longPath(), ""},
    {"LongComponent", kLongComponent, "", "a component is longer than 255 bytes"},
};

// Bytes that are not UTF-8 as the JSON listing writes them: U+FFFD each.
std::string asJsonText(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) out += s[i];
        else out += "\xEF\xBF\xBD";  // the cases hold no valid multi-byte sequence
    }
    return out;
}

// bsdtar -t writes bytes it cannot print as \ooo and a backslash as \\.
std::string unescapeListing(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3') {
            out +=
                static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
            i += 3;
        } else if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '\\') {
            out += '\\';
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::vector<std::string> regularFilesBelow(const std::string& root) {
    std::vector<std::string> files;
    for (const std::string& p : testace::listTree(root))
        if (fs::is_regular_file(root + "/" + p)) files.push_back(p);
    return files;
}

class HostileNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(HostileNames, OneRuleForEveryVerb) {
    const NameCase& c = GetParam();
    const bool refused = c.path.empty();
    const std::string dir = testace::makeTempDir();
    const std::string archive = dir + "/n.ace";
    {
        acewriter::Archive a;
        acewriter::EntryOptions raw;
        raw.rawName = true;
        a.addFile(c.stored, "the data", raw);
        a.write(archive);
    }

    // l --json: the path extraction writes, or why it refuses the name.
    clitest::Launch l;
    l.args = {"l", "--json", archive};
    const clitest::Outcome lo = clitest::runProcess(kTool, l);
    ASSERT_EQ(lo.status, 0) << lo.err;
    clitest::JsonObject row;
    ASSERT_TRUE(clitest::parseJsonLine(lo.out.substr(0, lo.out.find('\n')), row)) << lo.out;
    if (refused) {
        EXPECT_TRUE(row.isNull("path")) << lo.out;
        EXPECT_EQ(row.text("unsafe"), c.refusal);
    } else {
        EXPECT_EQ(row.text("path"), asJsonText(c.path));
        EXPECT_TRUE(row.isNull("unsafe")) << lo.out;
    }

    // x, e and c: the file (or member) under that path, or nothing anywhere
    // and the same reason.
    struct Verb {
        const char* verb;
        std::string target;
        std::string expected;  // what lands below the target
    };
    const std::string base = c.path.substr(c.path.rfind('/') + 1);
    for (const Verb& v : {Verb{"x", dir + "/x/", c.path}, Verb{"e", dir + "/e/", base},
                          Verb{"c", dir + "/out.tar", c.path}}) {
        SCOPED_TRACE(v.verb);
        clitest::Launch r;
        r.args = {v.verb, archive, v.target};
        r.cwd = dir;
        const clitest::Outcome o = clitest::runProcess(kTool, r);
        if (refused) {
            EXPECT_EQ(o.status, 1) << o.err;
            EXPECT_NE(o.err.find(": " + c.refusal + "\n"), std::string::npos) << o.err;
        } else {
            EXPECT_EQ(o.status, 0) << o.err;
        }
        if (std::string(v.verb) == "c") {
            if (refused) {
                EXPECT_FALSE(fs::exists(v.target));
                continue;
            }
            if (std::system("command -v bsdtar >/dev/null 2>&1") != 0) continue;
            clitest::Launch t;
            t.args = {"-tf", v.target};
            const clitest::Outcome to = clitest::runProcess("/usr/bin/bsdtar", t);
            EXPECT_EQ(to.status, 0) << to.err;
            EXPECT_EQ(unescapeListing(to.out), v.expected + "\n");
            continue;
        }
        if (refused) {
            EXPECT_EQ(regularFilesBelow(v.target), std::vector<std::string>{});
        } else {
            EXPECT_EQ(regularFilesBelow(v.target), std::vector<std::string>{v.expected});
            EXPECT_EQ(testace::readFile(v.target + v.expected), "the data");
        }
    }
    // Nothing outside the targets: the folder holds the archive and them.
    for (const std::string& p : testace::listTree(dir)) {
        const std::string top = p.substr(0, p.find('/'));
        EXPECT_TRUE(top == "n.ace" || top == "x" || top == "e" || top == "out.tar") << p;
    }
    testace::removeTree(dir);
}

INSTANTIATE_TEST_SUITE_P(Cli, HostileNames, ::testing::ValuesIn(kNames),
                         [](const ::testing::TestParamInfo<NameCase>& i) { return i.param.label; });

}  // namespace
