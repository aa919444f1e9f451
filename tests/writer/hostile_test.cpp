// Broken archives the writer makes on request. Each must end in a clean
// error code from the reader, leave no half-written file under the entry's
// name, and never write outside the destination. They double as the
// reader's bad-input fixtures.
#include "acewriter/acewriter.h"
#include "support.h"
#include "unace.h"

#include <filesystem>
#include <set>

using namespace writertest;
using acewriter::Fault;
using acewriter::Method;

namespace fs = std::filesystem;

namespace {

// One kind of damage, the compression method it is applied to, and the results that count as
// correct. Several rows allow two codes, such as ACE_ERR_BROKEN or ACE_ERR_CRC for corrupt data,
// while others pin exactly one.
struct FaultCase {
    const char* name;
    Fault fault;
    Method method;
    std::set<int> codes;  // acceptable first error codes
};

// EndInACleanCode runs once per row. The name becomes the suffix of the test's name, so it has to
// be unique here and hold just letters, digits and underscores. No row lists ACE_OK, so an archive
// that reads without an error fails its test.
const FaultCase kFaults[] = {
    {"header_crc", Fault::HeaderCrc, Method::Lz77, {ACE_ERR_BROKEN}},
    {"data_crc_stored", Fault::DataCrc, Method::Stored, {ACE_ERR_CRC}},
    {"data_crc_lz77", Fault::DataCrc, Method::Lz77, {ACE_ERR_CRC}},
    {"truncated_stored", Fault::TruncatedData, Method::Stored, {ACE_ERR_BROKEN}},
    {"truncated_lz77", Fault::TruncatedData, Method::Lz77, {ACE_ERR_BROKEN}},
    {"orig_size_too_large_stored",
     Fault::OrigSizeTooLarge,
     Method::Stored,
     {ACE_ERR_BROKEN, ACE_ERR_CRC}},
    {"orig_size_too_large_lz77",
     Fault::OrigSizeTooLarge,
     Method::Lz77,
     {ACE_ERR_BROKEN, ACE_ERR_CRC}},
    {"orig_size_too_small_lz77", Fault::OrigSizeTooSmall, Method::Lz77, {ACE_ERR_CRC}},
    {"orig_size_too_small_blocked", Fault::OrigSizeTooSmall, Method::Blocked, {ACE_ERR_CRC}},
    {"pack_size_past_end", Fault::PackSizePastEnd, Method::Lz77, {ACE_ERR_BROKEN}},
    {"corrupt_data_lz77", Fault::CorruptData, Method::Lz77, {ACE_ERR_BROKEN, ACE_ERR_CRC}},
    {"corrupt_data_blocked", Fault::CorruptData, Method::Blocked, {ACE_ERR_BROKEN, ACE_ERR_CRC}},
    {"distance_too_far_lz77", Fault::DistanceTooFar, Method::Lz77, {ACE_ERR_BROKEN, ACE_ERR_CRC}},
    {"distance_too_far_blocked",
     Fault::DistanceTooFar,
     Method::Blocked,
     {ACE_ERR_BROKEN, ACE_ERR_CRC}},
    {"bad_dictionary", Fault::BadDictionary, Method::Lz77, {ACE_ERR_UNSUPPORTED}},
    {"header_past_end", Fault::HeaderPastEnd, Method::Stored, {ACE_ERR_BROKEN}},
    {"no_addsize_flag", Fault::NoAddSizeFlag, Method::Stored, {ACE_ERR_BROKEN}},
};

// ScratchTest already brings the googletest base class, so only the parameter interface is added;
// TestWithParam would bring that base in a second time.
class Faults : public ScratchTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(Faults, EndInACleanCode) {
    const FaultCase& c = GetParam();
    acewriter::Archive a;
    acewriter::EntryOptions o;
    o.method = c.method;
    o.fault = c.fault;
    // This is the only entry, so a file found in the output tree afterwards can only come from the
    // damaged one.
    a.addFile("victim.txt", text(20000, 6), o);
    a.write(path("bad.ace"));
    const ReadBack r = extractAll(path("bad.ace"), path("out"));
    EXPECT_TRUE(c.codes.count(r.firstError)) << "got " << r.firstError;
    EXPECT_TRUE(r.tree.files.empty()) << "a damaged entry left a file";
}

INSTANTIATE_TEST_SUITE_P(Writer, Faults, ::testing::ValuesIn(kFaults),
                         [](const auto& p) { return std::string(p.param.name); });

class WrongPassword : public ScratchTest {};

// Each method is packed with one password and unpacked with another. The mismatch is expected to
// show up as a checksum error, unlike a missing password, which has a code of its own.
TEST_F(WrongPassword, IsACrcErrorAndLeavesNoFile) {
    for (Method m : {Method::Stored, Method::Lz77, Method::Blocked}) {
        acewriter::Archive a;
        acewriter::EntryOptions o;
        o.method = m;
        o.password = "right";
        a.addFile("secret.txt", text(5000, 8), o);
        // The method's number keeps the three archives and their output folders apart, so what one
        // pass leaves behind cannot affect the file check of the next.
        const std::string name = path("pw" + std::to_string(static_cast<int>(m)));
        a.write(name + ".ace");
        const ReadBack r = extractAll(name + ".ace", name, "wrong");
        EXPECT_EQ(r.firstError, ACE_ERR_CRC) << static_cast<int>(m);
        EXPECT_TRUE(r.tree.files.empty());
    }
}

// Hostile names. `..` must be refused; roots and drive letters may be
// stripped, but whatever happens lands inside the destination.
struct NameCase {
    const char* name;
    std::set<int> codes;
};

// Every name ends in evil.txt, which the test relies on when it compares the last path component.
// A row that lists ACE_OK leaves both outcomes open, and the test then checks something different
// for each.
const NameCase kNames[] = {
    {"..\\..\\evil.txt", {ACE_ERR_UNSAFE_NAME}},
    {"sub\\..\\..\\evil.txt", {ACE_ERR_UNSAFE_NAME}},
    {"../evil.txt", {ACE_ERR_UNSAFE_NAME}},
    {"\\evil.txt", {ACE_OK, ACE_ERR_UNSAFE_NAME}},
    {"@/evil.txt", {ACE_OK, ACE_ERR_UNSAFE_NAME}},  // @: the scratch folder, absolute
    {"C:\\C:\\evil.txt", {ACE_OK, ACE_ERR_UNSAFE_NAME}},
    {"\\\\server\\share\\evil.txt", {ACE_OK, ACE_ERR_UNSAFE_NAME}},
};

class Names : public ScratchTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(Names, StayInsideTheDestination) {
    const NameCase& c = GetParam();
    acewriter::Archive a;
    acewriter::EntryOptions o;
    // Without rawName addFile throws on names like these, and no archive would be made.
    o.rawName = true;
    o.method = Method::Stored;
    std::string name = c.name;
    // Only the marker is dropped: "@/evil.txt" becomes the scratch folder's path followed by
    // "/evil.txt".
    if (name[0] == '@') name = dir_ + name.substr(1);
    a.addFile(name, "bad", o);
    a.write(path("names.ace"));
    // The destination lies two levels down on purpose. "../evil.txt" would land in box and
    // "..\\..\\evil.txt" in the scratch folder itself, so both escapes still fall within the tree
    // counted below.
    const ReadBack r = extractAll(path("names.ace"), path("box/out"));
    EXPECT_TRUE(c.codes.count(r.firstError)) << "got " << r.firstError;
    // The archive and what landed in the destination are all there is.
    EXPECT_EQ(readTree(dir_).files.size(), r.tree.files.size() + 1);
    if (r.firstError == ACE_OK) {
        // This has to be an ASSERT, because the next line dereferences begin(), which an empty map
        // does not allow.
        ASSERT_EQ(r.tree.files.size(), 1u);
        // Only the last component is compared, since a root, drive or share may be dropped or kept
        // as folders.
        EXPECT_EQ(fs::path(r.tree.files.begin()->first).filename(), "evil.txt");
    } else {
        EXPECT_TRUE(r.tree.files.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Writer, Names, ::testing::ValuesIn(kNames), [](const auto& p) {
    // The paths hold characters that googletest does not accept in test names, so the cases are
    // numbered instead.
    std::string n = "case" + std::to_string(p.index);
    return n;
});

class LongNames : public ScratchTest {};

TEST_F(LongNames, FailCleanly) {
    std::string deep;
    while (deep.size() < 5000) deep += "abcdefgh\\";
    // The loop stops at 5004 bytes, 556 components of 9 bytes each, so the finished path has 5009.
    deep += "x.txt";
    // One component of 304 bytes, more than the 255 that common file systems take; a path of short
    // components longer than Linux's PATH_MAX of 4096; and a single component close to the most a
    // 16-bit name size can express.
    const std::string cases[] = {std::string(300, 'n') + ".txt", deep, std::string(65000, 'a')};
    int i = 0;
    for (const auto& name : cases) {
        acewriter::Archive a;
        acewriter::EntryOptions o;
        o.rawName = true;
        o.method = Method::Stored;
        a.addFile(name, "long", o);
        const std::string base = path("long" + std::to_string(i++));
        a.write(base + ".ace");
        const ReadBack r = extractAll(base + ".ace", base);
        // Any error will do, as the three names may fail at different points. The message prints
        // the length because the names are too long to be readable.
        EXPECT_NE(r.firstError, ACE_OK) << name.size();
        EXPECT_TRUE(r.tree.files.empty()) << name.size();
    }
}

}  // namespace
