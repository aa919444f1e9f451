// A process killed while it replaces a file (TerminateProcess, as
// taskkill /F does) leaves the old file as it was and no other file.
//
// The test program starts itself as the extracting child
// (`--replace ARCHIVE DEST`), waits until the child's temporary file is
// there and the child is writing, kills it at a different moment each
// round, and looks at what is left.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "testarchive.h"
#include "unace.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kEntrySize = 256ull << 20;
const char kOld[] = "the old file, which must survive";

// The child: replaces every entry of ARCHIVE below DEST.
int replaceAll(const char* archive, const char* dest) {
    ArchiveOpenRecord o{};
    o.ArchiveName = const_cast<char*>(archive);
    o.OpenMode = ACE_OPEN_EXTRACT;
    ACEHandle h = ACEOpenArchive(&o);
    if (o.OpenResult != ACE_OK) return 2;
    EntryHeaderRecord e{};
    int32_t code = ACE_OK;
    while (code == ACE_OK && ACEReadHeader(h, &e) == ACE_OK)
        code = ACEProcessFile(h, ACE_OP_EXTRACT_REPLACE, dest);
    ACECloseArchive(h);
    return code == ACE_OK ? 0 : 1;
}

std::string self() {
    wchar_t path[MAX_PATH];
    const DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    return fs::path(std::wstring(path, n)).string();
}

// Files in `dir` other than `keep`.
std::vector<std::string> others(const fs::path& dir, const std::string& keep) {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string() != keep)
            out.push_back(entry.path().filename().string());
    return out;
}

// The size the child's temporary file has reached, or -1 while there is none.
long long temporarySize(const fs::path& dir) {
    WIN32_FIND_DATAW found;
    const std::wstring pattern = (dir / ".unace-*").wstring();
    HANDLE f = ::FindFirstFileW(pattern.c_str(), &found);
    if (f == INVALID_HANDLE_VALUE) return -1;
    ::FindClose(f);
    return (static_cast<long long>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
}

// Kills `command` (which replaces dest/big.bin from `archive`) seven times,
// each later in the entry, the last once the whole entry is written (while
// the file is placed); every time the old file or the whole new one is
// there, and nothing else.
void killWhileReplacing(const fs::path& dest, const std::string& command) {
    int killedWhileWriting = 0;
    for (int round = 0; round < 7; ++round) {
        testace::writeFile((dest / "big.bin").string(), kOld);
        std::string line = command;
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        ASSERT_TRUE(::CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                     nullptr, &si, &pi))
            << ::GetLastError();
        const long long at = round == 6 ? static_cast<long long>(kEntrySize)
                                        : static_cast<long long>(kEntrySize / 8) * round;
        bool writing = false;
        for (int wait = 0; wait < 3000; ++wait) {
            const long long size = temporarySize(dest);
            if (size >= at && size >= 0) {
                writing = true;
                break;
            }
            if (::WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ::TerminateProcess(pi.hProcess, 9);
        ::WaitForSingleObject(pi.hProcess, INFINITE);
        ::CloseHandle(pi.hThread);
        ::CloseHandle(pi.hProcess);
        if (writing) ++killedWhileWriting;

        // The system removes the marked file once the last handle is gone.
        for (int wait = 0; wait < 500 && !others(dest, "big.bin").empty(); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(others(dest, "big.bin"), std::vector<std::string>{}) << "round " << round;
        const std::string left = testace::readFile((dest / "big.bin").string());
        if (left.size() != kEntrySize) EXPECT_EQ(left, kOld) << "round " << round;
    }
    EXPECT_GE(killedWhileWriting, 3);
}

class Killed : public ::testing::Test {
protected:
    void SetUp() override {
        root = testace::makeTempDir();
        dest = root / "dest";
        fs::create_directory(dest);
        archive = (root / "big.ace").string();
        testace::writeLargeStoredArchive(archive, "big.bin", kEntrySize);
    }
    void TearDown() override { testace::removeTree(root.string()); }
    fs::path root, dest;
    std::string archive;
};

TEST_F(Killed, LibraryReplacingLeavesTheOldFileAndNothingElse) {
    killWhileReplacing(
        dest, "\"" + self() + "\" --replace \"" + archive + "\" \"" + dest.string() + "\"");
}

// The same for `vekunace x -y` (taskkill /F does what TerminateProcess does).
TEST_F(Killed, ToolReplacingLeavesTheOldFileAndNothingElse) {
    const char* tool = std::getenv("VEK_VEKUNACE");
    if (!tool) GTEST_SKIP() << "VEK_VEKUNACE names no vekunace.exe";
    killWhileReplacing(dest, "\"" + std::string(tool) + "\" x -y -q -o \"" + dest.string() +
                                 "\" \"" + archive + "\"");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--replace") == 0) return replaceAll(argv[2], argv[3]);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
