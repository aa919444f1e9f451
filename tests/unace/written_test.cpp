// Archives made by the project's writer for what the fixtures do not show:
// solid chains with skipped and encrypted entries, split encrypted entries,
// self-extractor stubs, 64-bit headers, non-ASCII names, damaged archives.
#include <gtest/gtest.h>

#include "CaseNames.h"

#include <filesystem>

#include "acewriter/acewriter.h"
#include "testarchive.h"
#include "walk.h"

using namespace testace;

namespace {

// Builds small archives with acewriter in a temporary directory, walks them with walkArchive and
// compares the entry codes, the end code and the extracted files. The fixture's write and run
// cover the plain case; writeSolidChain and extractOnly serve the tests that take one entry and
// skip the rest. The generated contents depend on their arguments alone, so a test calls text or
// noise again to get the expected bytes. Damaged reuses the fixture with a table of writer faults.
class Written : public ::testing::Test {
protected:
    void SetUp() override { dir_ = makeTempDir(); }
    void TearDown() override { removeTree(dir_); }

    std::string write(const acewriter::Archive& a, const std::string& name = "a.ace") {
        // The writer returns one path per volume; the first is where a walk has to start.
        return a.write(dir_ + "/" + name).front();
    }
    WalkResult run(const std::string& path, int32_t op, const char* password = nullptr) {
        WalkOptions o;
        o.operation = op;
        o.password = password;
        std::filesystem::create_directories(dir_ + "/out");
        const std::string dest = dir_ + "/out";
        // The options keep just the pointer, so dest is a named string that lives until
        // walkArchive has returned. Operations below ACE_OP_EXTRACT get no destination.
        o.dest = op >= ACE_OP_EXTRACT ? dest.c_str() : nullptr;
        return walkArchive(path, o);
    }
    std::string dir_;
};

// Counts from 0 to 96 and starts over, then cuts to exactly n bytes. The result compresses well,
// and a shorter text is the beginning of a longer one with the same seed.
std::string text(char seed, std::size_t n) {
    std::string s;
    for (std::size_t i = 0; s.size() < n; ++i)
        s += std::string("entry ") + seed + std::to_string(i % 97) + " ";
    s.resize(n);
    return s;
}

// Bytes that hardly compress.
std::string noise(unsigned seed, std::size_t n) {
    std::string s(n, '\0');
    for (char& c : s) {
        // The unsigned product wraps around by definition. The top byte is taken because the low
        // bits of such a generator repeat after a short period.
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 24);
    }
    return s;
}

// A solid chain: stored, LZ77, encrypted, LZ77. The last entry can only be
// right if every earlier one was decoded, the encrypted one decrypted.
std::string writeSolidChain(const std::string& path) {
    acewriter::ArchiveOptions ao;
    ao.solid = true;
    acewriter::Archive a(ao);
    acewriter::EntryOptions stored, lz, enc;
    stored.method = acewriter::Method::Stored;
    enc.password = "pw";
    a.addFile("a.txt", text('a', 3000), stored);
    a.addFile("b.txt", text('a', 5000), lz);
    a.addFile("c.txt", text('b', 7000), enc);
    // The first 7000 bytes equal c.txt, so matches can reach back into the encrypted entry.
    a.addFile("d.txt", text('b', 9000), lz);
    return a.write(path).front();
}

// Extracts only the entry named `wanted`, skipping the others.
WalkResult extractOnly(const std::string& path, const std::string& dest, const std::string& wanted,
                       const char* password) {
    // The pointers stored here borrow from the arguments; temporaries passed by a caller live
    // until the call is over.
    WalkOptions o;
    o.operation = ACE_OP_EXTRACT;
    o.dest = dest.c_str();
    o.password = password;
    o.only = wanted.c_str();
    return walkArchive(path, o);
}

TEST_F(Written, SolidSkippedEntriesAreStillDecoded) {
    const std::string path = writeSolidChain(dir_ + "/a.ace");
    std::filesystem::create_directories(dir_ + "/out");
    const WalkResult r = extractOnly(path, dir_ + "/out", "d.txt", "pw");
    // The skipped entries report 0 as well, yet c.txt had to be decrypted on the way, which is why
    // the password is given although d.txt itself has none.
    EXPECT_EQ(r.codes, (std::vector<int32_t>{0, 0, 0, 0}));
    EXPECT_EQ(readFile(dir_ + "/out/d.txt"), text('b', 9000));
    EXPECT_EQ(listTree(dir_ + "/out"), std::vector<std::string>{"d.txt"});
}

TEST_F(Written, SolidChainBreaksAfterAnEntryThatCannotBeDecoded) {
    const WalkResult none = extractOnly(writeSolidChain(dir_ + "/a.ace"), dir_, "d.txt", nullptr);
    // The entries before c.txt are not affected. c.txt fails even though it is just skipped, d.txt
    // then lacks the data it builds on, and the walk still reaches the end of the archive.
    EXPECT_EQ(none.codes,
              (std::vector<int32_t>{0, 0, ACE_ERR_PASSWORD_NEEDED, ACE_ERR_SOLID_CHAIN}));
    EXPECT_EQ(none.endCode, ACE_END_ARCHIVE);
    // A wrong password shows up as a CRC error on c.txt and breaks the chain in the same way.
    const WalkResult wrong = run(dir_ + "/a.ace", ACE_OP_TEST, "nope");
    EXPECT_EQ(wrong.codes, (std::vector<int32_t>{0, 0, ACE_ERR_CRC, ACE_ERR_SOLID_CHAIN}));
}

TEST_F(Written, NonSolidEncryptedEntryIsSkippedWithoutPassword) {
    acewriter::Archive a;
    acewriter::EntryOptions enc;
    enc.password = "pw";
    a.addFile("secret.txt", text('s', 4000), enc);
    a.addFile("plain.txt", text('p', 4000));
    const std::string path = write(a);
    WalkOptions o;
    o.operation = ACE_OP_SKIP;
    // Without a solid chain each entry stands alone: skipping needs no password, and testing
    // without one costs secret.txt but not plain.txt.
    EXPECT_EQ(walkArchive(path, o).codes, (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(run(path, ACE_OP_TEST).codes, (std::vector<int32_t>{ACE_ERR_PASSWORD_NEEDED, 0}));
    EXPECT_EQ(run(path, ACE_OP_TEST, "pw").codes, (std::vector<int32_t>{0, 0}));
}

// Split across odd-sized volumes, encrypted: one CBC chain and one bit
// stream over all pieces; the listing adds the pieces' sizes.
TEST_F(Written, SplitEncryptedEntriesMatchTheSingleVolumeArchive) {
    // A volume size of 0 gives the single archive. With 1237 bytes per volume the 4000 and 3001
    // bytes of noise, which hardly shrink, spread over at least four and three volumes.
    auto make = [&](std::uint64_t volumeSize, const std::string& name) {
        acewriter::ArchiveOptions ao;
        ao.volumeSize = volumeSize;
        acewriter::Archive a(ao);
        acewriter::EntryOptions enc;
        enc.password = "pw";
        enc.level = acewriter::Level::Fast;
        a.addFile("one.bin", noise(1, 4000), enc);
        a.addFile("two.bin", noise(2, 3001), enc);
        return write(a, name);
    };
    const std::string single = make(0, "single.ace");
    const std::string split = make(1237, "split.ace");
    // Without a second volume the comparisons below would set two unsplit archives against each
    // other and prove nothing.
    ASSERT_TRUE(std::filesystem::exists(dir_ + "/split.c00"));
    WalkOptions list;
    list.mode = ACE_OPEN_LIST;
    list.operation = ACE_OP_SKIP;
    // Reads header after header without processing the entries; WalkResult does not carry the
    // packed sizes.
    auto packed = [&](const std::string& path) {
        std::vector<uint32_t> sizes;
        ArchiveOpenRecord open{};
        EntryHeaderRecord e{};
        open.ArchiveName = path.c_str();
        const ACEHandle h = ACEOpenArchive(&open);
        while (ACEReadHeader(h, &e) == ACE_OK) sizes.push_back(e.PackedSize);
        ACECloseArchive(h);
        return sizes;
    };
    EXPECT_EQ(packed(split), packed(single));
    // Each entry is listed once, not once per piece.
    EXPECT_EQ(packed(split).size(), 2u);
    const WalkResult r = run(split, ACE_OP_EXTRACT, "pw");
    EXPECT_EQ(r.codes, (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(r.endCode, ACE_END_ARCHIVE);
    EXPECT_EQ(readFile(dir_ + "/out/two.bin"), noise(2, 3001));
}

TEST_F(Written, SolidSetOpenedAtALaterVolumeDecodesNothing) {
    acewriter::ArchiveOptions ao;
    ao.solid = true;
    ao.volumeSize = 3000;
    acewriter::Archive a(ao);
    // Four entries of about 2000 bytes at 3000 per volume need at least three volumes, so the
    // second one starts in the middle of the chain.
    for (unsigned i = 0; i < 4; ++i) a.addFile("n" + std::to_string(i), noise(i, 2000));
    const auto volumes = a.write(dir_ + "/s.ace");
    ASSERT_GE(volumes.size(), 3u);
    const WalkResult whole = run(volumes[0], ACE_OP_TEST);
    EXPECT_EQ(whole.codes, (std::vector<int32_t>{0, 0, 0, 0}));
    const WalkResult later = run(volumes[1], ACE_OP_TEST);
    EXPECT_EQ(later.endCode, ACE_END_ARCHIVE);
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(later.codes.empty());
    for (int32_t c : later.codes) EXPECT_EQ(c, ACE_ERR_SOLID_CHAIN);
}

TEST_F(Written, SelfExtractorStubAnd64BitHeadersAndUtf8Names) {
    acewriter::Archive a;
    acewriter::EntryOptions wide;
    wide.header64 = true;
    a.addFile("wide.txt", text('w', 2000), wide);
    // The name is split into two literals because a hex escape takes in every hex digit that
    // follows, and the e after \x9f is one.
    a.addFile(
        "gr\xc3\xbc\xc3\x9f"
        "e.txt",
        "hi");
    const auto volumes = a.build();
    // A stub with a stray signature that must not be taken for the header.
    std::string stub = "MZ" + std::string(3000, '\x90') + "**ACE**" + std::string(100, '\0');
    // The stray signature sits at offset 3002 with zero bytes behind it; the search must go on to
    // the archive, which is appended at offset 3109.
    writeFile(dir_ + "/sfx.exe", stub + std::string(volumes[0].begin(), volumes[0].end()));
    const WalkResult r = run(dir_ + "/sfx.exe", ACE_OP_EXTRACT);
    EXPECT_EQ(r.openResult, ACE_OK);
    EXPECT_EQ(r.codes, (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(r.names.at(1),
              "gr\xc3\xbc\xc3\x9f"
              "e.txt");
    EXPECT_EQ(readFile(dir_ + "/out/gr\xc3\xbc\xc3\x9f"
                              "e.txt"),
              "hi");
    EXPECT_EQ(readFile(dir_ + "/out/wide.txt"), text('w', 2000));
}

struct FaultCase {
    const char* name;
    acewriter::Fault fault;
    std::vector<int32_t> codes;  // per entry reached: the damaged one, then a good one
    int32_t endCode;
};

class Damaged : public Written, public ::testing::WithParamInterface<FaultCase> {};

// An entry that fails leaves the walk going; a broken archive ends it.
TEST_P(Damaged, EndsInTheRightTier) {
    const FaultCase& c = GetParam();
    acewriter::Archive a;
    acewriter::EntryOptions bad;
    bad.fault = c.fault;
    a.addFile("bad.txt", text('b', 5000), bad);
    a.addFile("good.txt", text('g', 5000));
    const WalkResult r = run(write(a), ACE_OP_EXTRACT);
    EXPECT_EQ(r.codes, c.codes);
    EXPECT_EQ(r.endCode, c.endCode);
    // A damaged entry must not leave a partial bad.txt behind. When the walk ends before good.txt,
    // the folder has to be empty.
    for (const std::string& f : listTree(dir_ + "/out")) EXPECT_EQ(f, "good.txt");
}

using acewriter::Fault;
// A fault inside an entry costs that entry, and good.txt still gives 0. A broken header ends the
// walk before any entry is processed, so codes stays empty. Data that runs past the end of the
// archive gives ACE_ERR_BROKEN twice, for the entry and as the end code.
INSTANTIATE_TEST_SUITE_P(
    Table, Damaged,
    ::testing::Values(
        FaultCase{"DataCrc", Fault::DataCrc, {ACE_ERR_CRC, 0}, ACE_END_ARCHIVE},
        FaultCase{"OrigSizeTooLarge", Fault::OrigSizeTooLarge, {ACE_ERR_CRC, 0}, ACE_END_ARCHIVE},
        FaultCase{"OrigSizeTooSmall", Fault::OrigSizeTooSmall, {ACE_ERR_CRC, 0}, ACE_END_ARCHIVE},
        FaultCase{"CorruptData", Fault::CorruptData, {ACE_ERR_CRC, 0}, ACE_END_ARCHIVE},
        FaultCase{"DistanceTooFar", Fault::DistanceTooFar, {ACE_ERR_CRC, 0}, ACE_END_ARCHIVE},
        FaultCase{"BadDictionary", Fault::BadDictionary, {ACE_ERR_UNSUPPORTED, 0}, ACE_END_ARCHIVE},
        FaultCase{"HeaderCrc", Fault::HeaderCrc, {}, ACE_ERR_BROKEN},
        FaultCase{"NoAddSizeFlag", Fault::NoAddSizeFlag, {}, ACE_ERR_BROKEN},
        FaultCase{"HeaderPastEnd", Fault::HeaderPastEnd, {}, ACE_ERR_BROKEN},
        FaultCase{"PackSizePastEnd", Fault::PackSizePastEnd, {ACE_ERR_BROKEN}, ACE_ERR_BROKEN},
        FaultCase{"TruncatedData", Fault::TruncatedData, {ACE_ERR_BROKEN}, ACE_ERR_BROKEN}),
    vektest::NamedBy<&FaultCase::name>());

}  // namespace
