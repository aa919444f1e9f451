// Entry names to destination paths: what is stripped, what is refused, for
// both kinds of file system the rule knows.
#include <gtest/gtest.h>

#include <string>

#include "CaseNames.h"

#include "charset.h"
#include "names.h"

namespace {

namespace why = unace::problem;
using unace::NameTarget;

// What the rule gives: the path (problem null), or the reason.
struct Outcome {
    std::string path;
    const char* problem;
};
Outcome Path(std::string p) { return {std::move(p), nullptr}; }
Outcome Refused(const char* problem) { return {"", problem}; }

struct NameCase {
    std::string stored;
    Outcome posix;
    Outcome windows;
    bool directory = false;
};

NameCase same(std::string stored, Outcome both, bool directory = false) {
    return {std::move(stored), both, both, directory};
}

const std::string kLongComponent(1000, 'a');
std::string longPath() {  // 1,000 bytes in components of three
    std::string p;
    while (p.size() < 996) p += "abc/";
    return p + "end";
}

const NameCase kNames[] = {
    same("a.txt", Path("a.txt")),
    same("DIR\\SUB\\A.TXT", Path("DIR/SUB/A.TXT")),
    same("dir/sub\\mixed", Path("dir/sub/mixed")),
    same("terms..exe", Path("terms..exe")),
    same(".\\a\\.\\b", Path("a/b")),
    same("a\\\\b\\", Path("a/b")),
    {"a\\..b\\c..", Path("a/..b/c.."), Refused(why::kTrailing)},
    {"...", Path("..."), Refused(why::kTrailing)},
    // roots, drives, UNC and device prefixes go
    same("/etc/passwd", Path("etc/passwd")),
    same("\\windows\\win.ini", Path("windows/win.ini")),
    same("\\C:\\Windows\\evil.dll", Path("Windows/evil.dll")),
    same("/D:/z", Path("z")),
    same("C:\\x.txt", Path("x.txt")),
    same("C:x.txt", Path("x.txt")),
    same("C:\\C:\\x.txt", Path("x.txt")),
    same("C:C:\\D:/x.txt", Path("x.txt")),
    same("\\\\srv\\share\\y.txt", Path("y.txt")),
    same("\\\\?\\C:\\x.txt", Path("x.txt")),
    same("\\\\?\\UNC\\server\\share\\x.txt", Path("x.txt")),
    same("\\\\.\\PhysicalDrive0\\x.txt", Path("x.txt")),
    // a colon later in the name is an ordinary character on POSIX, a
    // stream on Windows
    {"a\\C:\\b", Path("a/C:/b"), Refused(why::kStream)},
    {"file.txt:hidden", Path("file.txt:hidden"), Refused(why::kStream)},
    // any ".." component is refused, wherever it is
    same("..", Refused(why::kLeaves)),
    same("..\\x", Refused(why::kLeaves)),
    same("a/../../x", Refused(why::kLeaves)),
    same("a\\b\\..", Refused(why::kLeaves)),
    same("C:\\..\\x", Refused(why::kLeaves)),
    same("C:..\\x", Refused(why::kLeaves)),
    same("\\\\server\\share\\..\\x", Refused(why::kLeaves)),
    same("..", Refused(why::kLeaves), true),
    // a zero byte would cut the name short: refused, not cut
    same(std::string("a\0b", 3), Refused(why::kZeroByte)),
    same(std::string("x\0/../../evil", 13), Refused(why::kZeroByte)),
    // bytes that are not UTF-8 stay as they are on POSIX
    {"Gr\xfc\xdf"
     "e.txt",
     Path("Gr\xfc\xdf"
          "e.txt"),
     Refused(why::kNotUtf8)},
    same("Gr\xc3\xbc\xc3\x9f"
         "e.txt",
         Path("Gr\xc3\xbc\xc3\x9f"
              "e.txt")),
    // lengths: a component the file system cannot take, a long path it can
    same(kLongComponent, Refused(why::kTooLong)),
    same("d/" + kLongComponent + "/x", Refused(why::kTooLong)),
    same(longPath(), Path(longPath())),
    // Windows devices, in any component, with any extension, any case
    {"CON", Path("CON"), Refused(why::kDevice)},
    {"con.txt", Path("con.txt"), Refused(why::kDevice)},
    {"a/NUL.tar.gz", Path("a/NUL.tar.gz"), Refused(why::kDevice)},
    {"Aux\\x", Path("Aux/x"), Refused(why::kDevice)},
    {"prn", Path("prn"), Refused(why::kDevice)},
    {"COM1", Path("COM1"), Refused(why::kDevice)},
    {"lpt9.log", Path("lpt9.log"), Refused(why::kDevice)},
    {"CONIN$", Path("CONIN$"), Refused(why::kDevice)},
    {"conout$.x", Path("conout$.x"), Refused(why::kDevice)},
    {"CON .txt", Path("CON .txt"), Refused(why::kDevice)},
    {"COM\xc2\xb9", Path("COM\xc2\xb9"), Refused(why::kDevice)},
    same("COM0", Path("COM0")),
    same("COM10", Path("COM10")),
    same("CONSOLE.txt", Path("CONSOLE.txt")),
    same("ICON.ico", Path("ICON.ico")),
    // names Windows changes or does not allow
    {"a.", Path("a."), Refused(why::kTrailing)},
    {"a ", Path("a "), Refused(why::kTrailing)},
    {"b/c. /d", Path("b/c. /d"), Refused(why::kTrailing)},
    {"x<y", Path("x<y"), Refused(why::kCharacter)},
    {"what?", Path("what?"), Refused(why::kCharacter)},
    {"tab\there", Path("tab\there"), Refused(why::kCharacter)},
    // nothing left: a file is refused, a folder is the destination itself
    same("", Refused(why::kEmpty)),
    same("/", Refused(why::kEmpty)),
    same("C:\\", Refused(why::kEmpty)),
    same(".", Refused(why::kEmpty)),
    same("\\\\srv\\share\\", Refused(why::kEmpty)),
    same("/", Path(""), true),
    same("C:\\.\\", Path(""), true),
};

struct Targeted {
    const NameCase* c;
    NameTarget target;
};

std::vector<Targeted> bothTargets() {
    std::vector<Targeted> out;
    for (const NameCase& c : kNames) {
        out.push_back({&c, NameTarget::Posix});
        out.push_back({&c, NameTarget::Windows});
    }
    return out;
}

class EntryNames : public ::testing::TestWithParam<Targeted> {};

TEST_P(EntryNames, GiveThePathOrTheReason) {
    const NameCase& c = *GetParam().c;
    const Outcome& want = GetParam().target == NameTarget::Posix ? c.posix : c.windows;
    std::string path = "left over";
    const char* problem = unace::extractPath(c.stored, c.directory, GetParam().target, path);
    if (!want.problem) {
        EXPECT_EQ(problem, nullptr) << problem;
        EXPECT_EQ(path, want.path);
    } else {
        EXPECT_STREQ(problem, want.problem);
        EXPECT_EQ(path, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, EntryNames, ::testing::ValuesIn(bothTargets()),
                         [](const ::testing::TestParamInfo<Targeted>& param) {
                             return "c" + std::to_string(param.index / 2) + "_" +
                                    (param.param.target == NameTarget::Posix ? "posix_"
                                                                             : "windows_") +
                                    vektest::Identifier(param.param.c->stored);
                         });

TEST(EntryNames, ComponentsOfAPath) {
    EXPECT_EQ(unace::pathComponents("a/b/c"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(unace::pathComponents("x"), (std::vector<std::string>{"x"}));
    EXPECT_TRUE(unace::pathComponents("").empty());
}

struct TextCase {
    const char* raw;
    unsigned char host;
    const char* utf8;
};

const TextCase kTexts[] = {
    {"plain", 0, "plain"},
    {"\x8e\x84\x99\x81\xe1", 0, "\xc3\x84\xc3\xa4\xc3\x96\xc3\xbc\xc3\x9f"},  // ÄäÖüß, DOS
    {"\xc9\xcd\xbb", 2, "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97"},              // box drawing, Win32
    {"\xc3\xa4", 3, "\xc3\xa4"},                                              // UTF-8 from Unix
    {"a\xff"
     "b",
     3,
     "a\xef\xbf\xbd"
     "b"},                                                        // invalid byte
    {"\xc0\xaf", 12, "\xef\xbf\xbd\xef\xbf\xbd"},                 // overlong '/'
    {"\xed\xa0\x80", 3, "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // surrogate
    {"long plain ascii text of more than eight bytes", 3,
     "long plain ascii text of more than eight bytes"},
    {"eight by\xc3\xa4tes", 3, "eight by\xc3\xa4tes"},
    {"eight by\xfftes", 3, "eight by\xef\xbf\xbdtes"},
};

class HostText : public ::testing::TestWithParam<TextCase> {};

TEST_P(HostText, BecomesUtf8) {
    const TextCase& c = GetParam();
    EXPECT_EQ(unace::hostTextToUtf8(c.raw, c.host), c.utf8);
    // Valid exactly when nothing had to be replaced.
    if (!unace::hostUsesOemCodePage(c.host)) {
        EXPECT_EQ(unace::isValidUtf8(c.raw), std::string(c.raw) == c.utf8);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, HostText, ::testing::ValuesIn(kTexts),
                         (vektest::NamedBy<&TextCase::raw, true>()));

}  // namespace
