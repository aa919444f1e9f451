// support.h - what the writer tests share: a scratch folder per test,
// reading archives back through libunace's C interface, and test data.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace writertest {

using Bytes = std::vector<std::uint8_t>;

// A fresh folder under the test temp dir, removed afterwards.
class ScratchTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    std::string dir_;
};

// A folder tree: files ('/' separated path -> bytes) and directories.
struct Tree {
    std::map<std::string, Bytes> files;
    std::set<std::string> dirs;
    bool operator==(const Tree&) const = default;
};
Tree readTree(const std::string& root);

// Result of reading a whole archive back.
struct ReadBack {
    int openResult = -1;
    int firstError = 0;  // first code other than ACE_OK of any call, 0 if none
    std::vector<std::string> names;
    std::string comment;  // archive comment
    std::map<std::string, std::string> entryComments;
    Tree tree;  // what extraction wrote
};

// Opens `archive`, extracts every entry into `dest` (created), answering a
// password request with `password` when it is not empty.
ReadBack extractAll(const std::string& archive, const std::string& dest,
                    const std::string& password = {});

// Test data: prose-like text, incompressible bytes, a 16-bit stereo WAV, a
// 24-bit BMP, x86-like code, a table of 32-bit counters.
Bytes text(std::size_t n, unsigned seed = 1);
Bytes noise(std::size_t n, unsigned seed = 1);
Bytes wav(std::size_t frames, unsigned channels, unsigned bits);
Bytes bmp(unsigned width, unsigned height);
Bytes code(std::size_t n);
Bytes counters(std::size_t n);

}  // namespace writertest
