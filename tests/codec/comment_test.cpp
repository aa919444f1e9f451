// Comments: the compressed comments of real archives, read from the shared
// fixtures in place, and broken comment data.
#include "codec.h"

#include "stream_writer.h"

#include <gtest/gtest.h>

#include "Fixtures.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

unsigned u16(const std::vector<std::uint8_t>& d, std::size_t at) {
    return d.at(at) | (d.at(at + 1) << 8);
}

// The main header starts the file: HEAD_SIZE at 2, flags at 5, AV_SIZE at
// 30, the comment size and bytes after the AV string. The first file header
// follows the main header: flags at 5, NAME_SIZE at 33, the name at 35, then
// the comment size and bytes.
struct Comments {
    std::vector<std::uint8_t> archive, entry;
};

Comments commentsOf(const std::string& name) {
    const auto d = readFile(vektest::FixturesDir() + "/ace/" + name);
    Comments c;
    if (d.size() < 40) return c;
    const std::size_t mainSize = u16(d, 2);
    std::size_t at = 31 + d.at(30);
    if (u16(d, 5) & 2) {
        const unsigned n = u16(d, at);
        c.archive.assign(d.begin() + static_cast<long>(at + 2),
                         d.begin() + static_cast<long>(at + 2 + n));
    }
    const std::size_t file = 4 + mainSize;
    if (u16(d, file + 5) & 2) {
        at = file + 35 + u16(d, file + 33);
        const unsigned n = u16(d, at);
        c.entry.assign(d.begin() + static_cast<long>(at + 2),
                       d.begin() + static_cast<long>(at + 2 + n));
    }
    return c;
}

TEST(Comment, CommentsOfRealArchives) {
    VEK_SKIP_WITHOUT_FIXTURES();
    const Comments v1 = commentsOf("v1/ALCHT.ACE");
    const Comments v2 = commentsOf("v2/passwd2.ace");
    ASSERT_EQ(v1.archive.size(), 28u);
    ASSERT_EQ(v2.entry.size(), 32u);
    EXPECT_EQ(unace::decodeComment(v1.archive.data(), v1.archive.size()), "main comment");
    EXPECT_EQ(unace::decodeComment(v2.entry.data(), v2.entry.size()), "this is the da comment");
    // Not a whole number of words: the last word is completed with zeros.
    EXPECT_EQ(unace::decodeComment(v1.archive.data(), 25), "main comment");
}

TEST(Comment, BrokenCommentsGiveNothing) {
    VEK_SKIP_WITHOUT_FIXTURES();
    const Comments c = commentsOf("v1/ALCHT.ACE");
    ASSERT_FALSE(c.archive.empty());
    EXPECT_FALSE(unace::decodeComment(c.archive.data(), 12).has_value());
    EXPECT_FALSE(unace::decodeComment(nullptr, 0).has_value());

    // A copy with no earlier bytes to copy from.
    codectest::BitWriter w;
    w.put(5, 15);
    codectest::putTable(w, codectest::flatWidths(285, {'a', 256}, 2));
    const codectest::Code code(codectest::flatWidths(285, {'a', 256}, 2), 11);
    code.put(w, 256);
    const auto bad = w.bytes();
    EXPECT_FALSE(unace::decodeComment(bad.data(), bad.size()).has_value());

    // The same after one literal still has too little history; after two it
    // copies from position 0 (the hash of a new pair is empty).
    codectest::BitWriter ok;
    ok.put(6, 15);
    codectest::putTable(ok, code.widths());
    code.put(ok, 'a');
    code.put(ok, 'a');
    code.put(ok, 256);
    code.put(ok, 256);
    const auto good = ok.bytes();
    EXPECT_EQ(unace::decodeComment(good.data(), good.size()), "aaaaaa");
}

TEST(Comment, LongestCommentAndACopyRunningPastTheEnd) {
    // "aa", then copies of 30 (symbol 284) from where the pair "aa" was
    // seen last: 32792 bytes, cut to the 15-bit maximum of 32767.
    const codectest::Code code(codectest::flatWidths(285, {'a', 284}, 1), 11);
    codectest::BitWriter w;
    w.put(32767, 15);
    codectest::putTable(w, code.widths());
    code.put(w, 'a');
    code.put(w, 'a');
    for (int i = 0; i < 1093; ++i) code.put(w, 284);
    const auto data = w.bytes();
    EXPECT_EQ(unace::decodeComment(data.data(), data.size()), std::string(32767, 'a'));
}

}  // namespace
