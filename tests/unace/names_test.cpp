// Entry names to destination paths: what is stripped, what is refused.
#include <gtest/gtest.h>

#include "CaseNames.h"

#include "charset.h"
#include "names.h"

namespace {

using unace::NameCheck;

// Checks two text conversions with one table each: splitEntryName turns a stored name into path
// components or refuses it, and hostTextToUtf8 turns raw bytes into UTF-8 according to the host
// number. Each row is a test case of its own, so a failure points to a single input.
struct NameCase {
    const char* stored;
    NameCheck check;
    const char* path;  // the components joined with '/'
};

// Prefixes are stripped repeatedly and in combination: "\\?\C:\x.txt" loses the device prefix and
// then the drive, and "C:C:\D:/x.txt" loses three drives. Stripping ends at the first ordinary
// component, which is why "a\C:\b" keeps its colon.
const NameCase kNames[] = {
    {"a.txt", NameCheck::Ok, "a.txt"},
    {"DIR\\SUB\\A.TXT", NameCheck::Ok, "DIR/SUB/A.TXT"},
    {"dir/sub\\mixed", NameCheck::Ok, "dir/sub/mixed"},
    {"terms..exe", NameCheck::Ok, "terms..exe"},
    {"a\\..b\\c..", NameCheck::Ok, "a/..b/c.."},
    {".\\a\\.\\b", NameCheck::Ok, "a/b"},
    {"a\\\\b\\", NameCheck::Ok, "a/b"},
    // roots, drives, UNC and device prefixes go
    {"/etc/passwd", NameCheck::Ok, "etc/passwd"},
    {"\\windows\\win.ini", NameCheck::Ok, "windows/win.ini"},
    {"C:\\x.txt", NameCheck::Ok, "x.txt"},
    {"C:x.txt", NameCheck::Ok, "x.txt"},
    {"C:\\C:\\x.txt", NameCheck::Ok, "x.txt"},
    {"C:C:\\D:/x.txt", NameCheck::Ok, "x.txt"},
    {"\\\\server\\share\\x.txt", NameCheck::Ok, "x.txt"},
    {"\\\\?\\C:\\x.txt", NameCheck::Ok, "x.txt"},
    {"\\\\?\\UNC\\server\\share\\x.txt", NameCheck::Ok, "x.txt"},
    {"\\\\.\\PhysicalDrive0\\x.txt", NameCheck::Ok, "x.txt"},
    // a colon later in the name is an ordinary character here
    {"a\\C:\\b", NameCheck::Ok, "a/C:/b"},
    // any ".." component is refused, wherever it is
    {"..\\x", NameCheck::Unsafe, ""},
    {"a/../../x", NameCheck::Unsafe, ""},
    {"a\\b\\..", NameCheck::Unsafe, ""},
    {"C:\\..\\x", NameCheck::Unsafe, ""},
    {"\\\\server\\share\\..\\x", NameCheck::Unsafe, ""},
    // nothing left
    {"", NameCheck::Empty, ""},
    {"/", NameCheck::Empty, ""},
    {"C:\\", NameCheck::Empty, ""},
    {".", NameCheck::Empty, ""},
};

class EntryNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(EntryNames, SplitsOrRefuses) {
    const NameCase& c = GetParam();
    std::vector<std::string> parts;
    EXPECT_EQ(unace::splitEntryName(c.stored, parts), c.check);
    std::string joined;
    // The separator goes between components only, so a single component is compared without a
    // leading slash.
    for (const auto& p : parts) joined += (joined.empty() ? "" : "/") + p;
    // Rows that are Unsafe or Empty expect "", so a refused name must not hand back the components
    // collected before the refusal, such as the "a" of "a/../../x".
    EXPECT_EQ(joined, c.path);
}

INSTANTIATE_TEST_SUITE_P(Table, EntryNames, ::testing::ValuesIn(kNames),
                         (vektest::NamedBy<&NameCase::stored, true>()));

struct TextCase {
    const char* raw;
    unsigned char host;
    const char* utf8;
};

// Each undecodable byte becomes one U+FFFD, so the two bytes of the overlong slash give two marks
// and never a real '/', which would add a path separator. The literals around \xff are split
// because a hex escape would take the following b as another digit.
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
};

class HostText : public ::testing::TestWithParam<TextCase> {};

TEST_P(HostText, BecomesUtf8) {
    const TextCase& c = GetParam();
    EXPECT_EQ(unace::hostTextToUtf8(c.raw, c.host), c.utf8);
}

INSTANTIATE_TEST_SUITE_P(Table, HostText, ::testing::ValuesIn(kTexts),
                         (vektest::NamedBy<&TextCase::raw, true>()));

}  // namespace
