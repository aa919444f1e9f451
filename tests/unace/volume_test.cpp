// Volume names and the change of volume through the callback.
#include <gtest/gtest.h>

#include "Fixtures.h"

#include "CaseNames.h"

#include <filesystem>

#include "testarchive.h"
#include "volume.h"
#include "walk.h"

namespace fs = std::filesystem;
using namespace testace;

namespace {

// Checks how the name of the next volume is derived from the current one, and how a walk over a
// three-volume set behaves while its last volume is out of place. The table cases call
// unace::nextVolumeNames directly; the MissingVolume cases copy the set into a fresh directory,
// put .c01 aside and run walkArchive. The callback is a plain function, so its answer and its
// record travel through the global g_log, which SetUp resets: a test fills in g_log before the
// walk and reads it afterwards.
struct NameCase {
    const char* current;
    std::vector<std::string> next;
};

class VolumeNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(VolumeNames, FollowTheSeries) {
    EXPECT_EQ(unace::nextVolumeNames(GetParam().current), GetParam().next);
}

// The order of the candidates counts, since whole vectors are compared: the letter case of the
// current extension comes first, so SET.ACE gives C00 before c00. After 99 the bare number leads,
// so set.C99 gives set.100 before set.C100. At set.999 the series ends with an empty list, and the
// dot in my.dir is not taken for the start of an extension.
INSTANTIATE_TEST_SUITE_P(
    Table, VolumeNames,
    ::testing::Values(
        NameCase{"set.ace", {"set.c00", "set.C00"}}, NameCase{"SET.ACE", {"SET.C00", "SET.c00"}},
        NameCase{"d/set.exe", {"d/set.c00", "d/set.C00"}},
        NameCase{"set.c00", {"set.c01", "set.C01"}}, NameCase{"SET.C41", {"SET.C42", "SET.c42"}},
        NameCase{"set.C99", {"set.100", "set.C100", "set.c100"}},
        NameCase{"set.c100", {"set.101", "set.c101", "set.C101"}},
        NameCase{"set.100", {"set.101", "set.C101", "set.c101"}}, NameCase{"set.999", {}},
        NameCase{"my.dir/set", {"my.dir/set.C00", "my.dir/set.c00"}}),
    (vektest::NamedBy<&NameCase::current, true>()));

// The callback of one test: its answers and what it was told.
struct VolumeLog {
    std::vector<std::pair<std::string, int32_t>> calls;
    std::string restoreFrom, restoreTo;  // moved back into place when asked
    int32_t answer = 0;
};
VolumeLog g_log;

int32_t onVolume(const char* name, int32_t state) {
    g_log.calls.emplace_back(fs::path(name).filename().string(), state);
    // The file is moved back before the answer is returned, so a yes is already true when the
    // library looks again. Clearing restoreFrom keeps a second question from renaming a file that
    // is gone.
    if (state == ACE_VOLUME_ASK && !g_log.restoreFrom.empty()) {
        fs::rename(g_log.restoreFrom, g_log.restoreTo);
        g_log.restoreFrom.clear();
    }
    return state == ACE_VOLUME_ASK ? g_log.answer : 1;
}

class MissingVolume : public ::testing::Test {
protected:
    void SetUp() override {
        VEK_SKIP_WITHOUT_FIXTURES();
        dir_ = makeTempDir();
        for (const char* ext : {".ace", ".c00", ".c01"})
            fs::copy_file(std::string(UNACE_FIXTURES) + "/v1/multivolume" + ext,
                          dir_ + "/multivolume" + ext);
        fs::rename(dir_ + "/multivolume.c01", dir_ + "/aside");
        g_log = VolumeLog{};
    }
    void TearDown() override { removeTree(dir_); }

    WalkResult test(ACEChangeVolumeProc cb) {
        WalkOptions o;
        o.volumeCallback = cb;
        return walkArchive(dir_ + "/multivolume.ace", o);
    }
    std::string dir_;
};

TEST_F(MissingVolume, RefusedAnswerStops) {
    const WalkResult r = test(onVolume);
    EXPECT_EQ(r.endCode, ACE_STOP);
    ASSERT_FALSE(g_log.calls.empty());
    EXPECT_EQ(g_log.calls.front(), std::make_pair(std::string("multivolume.ace"), 1));
    EXPECT_EQ(g_log.calls.back(), std::make_pair(std::string("multivolume.c01"), 0));
    // The missing volume shows in endCode alone; the entries processed up to then keep their
    // ACE_OK.
    for (int32_t c : r.codes) EXPECT_EQ(c, ACE_OK);
}

TEST_F(MissingVolume, SuppliedVolumeIsUsed) {
    g_log.answer = 1;
    g_log.restoreFrom = dir_ + "/aside";
    g_log.restoreTo = dir_ + "/multivolume.c01";
    const WalkResult r = test(onVolume);
    EXPECT_EQ(r.endCode, ACE_END_ARCHIVE);
    const std::vector<std::pair<std::string, int32_t>> want = {{"multivolume.ace", 1},
                                                               {"multivolume.c00", 1},
                                                               {"multivolume.c01", 0},
                                                               {"multivolume.c01", 1}};
    EXPECT_EQ(g_log.calls, want);
    EXPECT_EQ(r.codes.size(), 78u);
    for (int32_t c : r.codes) EXPECT_EQ(c, ACE_OK);
}

TEST_F(MissingVolume, WithoutCallbackIsAVolumeError) {
    EXPECT_EQ(test(nullptr).endCode, ACE_ERR_VOLUME);
}

TEST_F(MissingVolume, WrongVolumeCountsAsMissing) {
    // The copy can be opened but holds the wrong volume, so the callback is asked just as if no
    // file were there.
    fs::copy_file(dir_ + "/multivolume.c00", dir_ + "/multivolume.c01");
    EXPECT_EQ(test(onVolume).endCode, ACE_STOP);
    EXPECT_EQ(g_log.calls.back(), std::make_pair(std::string("multivolume.c01"), 0));
    EXPECT_EQ(test(nullptr).endCode, ACE_ERR_VOLUME);
}

int32_t alwaysYes(const char*, int32_t) { return 1; }

// Nothing supplies the file here, so the walk has to end by itself instead of asking for ever.
TEST_F(MissingVolume, EndlessYesGivesUp) { EXPECT_EQ(test(alwaysYes).endCode, ACE_ERR_VOLUME); }

TEST_F(MissingVolume, LaterVolumeOpenedAloneSkipsForeignPieces) {
    fs::rename(dir_ + "/aside", dir_ + "/multivolume.c01");
    WalkOptions o;
    o.mode = ACE_OPEN_LIST;
    o.operation = ACE_OP_SKIP;
    const WalkResult r = walkArchive(dir_ + "/multivolume.c00", o);
    EXPECT_EQ(r.endCode, ACE_END_ARCHIVE);
    EXPECT_FALSE(r.names.empty());
    // The whole set has 78 entries, so a walk that starts at .c00 must list fewer.
    EXPECT_LT(r.names.size(), 78u);
}

}  // namespace
