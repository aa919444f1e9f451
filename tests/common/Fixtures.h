// Fixtures.h - the shared fixture archives: real ACE archives made by other
// tools, read in place from VEK_FIXTURES_DIR (ace/v1, ace/v2, each archive
// with the .md5 list of its contents).
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace vektest {

// The folder the build was configured with; tests add "/ace/v1/...".
inline std::string FixturesDir() { return VEK_FIXTURES_DIR; }

inline bool HaveFixtures() { return std::filesystem::is_directory(FixturesDir() + "/ace"); }

}  // namespace vektest

// At the top of a test that reads the fixtures: without them the test is
// reported as skipped, with the reason, instead of failing or passing.
#define VEK_SKIP_WITHOUT_FIXTURES()                                                          \
    do {                                                                                     \
        if (!::vektest::HaveFixtures())                                                      \
            GTEST_SKIP() << "no fixtures at " << ::vektest::FixturesDir()                    \
                         << " (configure with -DVEK_FIXTURES_DIR=<folder of the fixtures>)"; \
    } while (0)
