// vekunace.exe in a console, as a person runs it: names beyond ASCII as the
// console shows them, and Ctrl-C in the middle of an extraction ending it
// with status 130 (128 + SIGINT) and no partial file.
//
// The program runs in a console (under Wine: started on a terminal, which
// Wine makes a console of), which the children it starts share.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "testarchive.h"

namespace fs = std::filesystem;

namespace {

const char* tool() { return std::getenv("VEK_VEKUNACE"); }

// Starts `command` in this program's console.
PROCESS_INFORMATION start(std::string command) {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &si, &pi))
        ADD_FAILURE() << "cannot start " << command << ": " << ::GetLastError();
    return pi;
}

// Waits for the process (at most a minute) and returns its exit status.
DWORD finish(PROCESS_INFORMATION pi) {
    if (::WaitForSingleObject(pi.hProcess, 60000) != WAIT_OBJECT_0) {
        ::TerminateProcess(pi.hProcess, 9);
        ::WaitForSingleObject(pi.hProcess, INFINITE);
        ADD_FAILURE() << "the process did not end";
    }
    DWORD status = 0;
    ::GetExitCodeProcess(pi.hProcess, &status);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    return status;
}

// The console's screen buffer: everything it shows, or (`clear`) blanked.
std::wstring screen(bool clear = false) {
    HANDLE out =
        ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    std::wstring text;
    if (out != INVALID_HANDLE_VALUE && ::GetConsoleScreenBufferInfo(out, &info)) {
        const DWORD cells = static_cast<DWORD>(info.dwSize.X) * info.dwSize.Y;
        DWORD done = 0;
        if (clear) {
            ::FillConsoleOutputCharacterW(out, L' ', cells, {0, 0}, &done);
            ::SetConsoleCursorPosition(out, {0, 0});
        } else {
            text.resize(cells);
            ::ReadConsoleOutputCharacterW(out, text.data(), cells, {0, 0}, &done);
            text.resize(done);
        }
    } else {
        ADD_FAILURE() << "no console to read: run the tests on a terminal";
    }
    if (out != INVALID_HANDLE_VALUE) ::CloseHandle(out);
    return text;
}

class Console : public ::testing::Test {
protected:
    void SetUp() override {
        if (!tool()) GTEST_SKIP() << "VEK_VEKUNACE names no vekunace.exe";
        screen(true);
        root = testace::makeTempDir();
        dest = root / "dest";
        fs::create_directory(dest);
    }
    void TearDown() override {
        if (!root.empty()) testace::removeTree(root.string());
    }
    fs::path root, dest;
};

TEST_F(Console, ListShowsNamesBeyondAscii) {
    // Code page 437 in a Win32 archive: 0x81 u-umlaut, 0xE1 sharp s, 0x84
    // a-umlaut.
    const std::string archive = (root / "names.ace").string();
    testace::writeFile(archive, testace::buildArchive({{"Gr\x81\xE1"
                                                        "e\\\x84.txt",
                                                        "text"}}));
    EXPECT_EQ(finish(start("\"" + std::string(tool()) + "\" l \"" + archive + "\"")), 0u);
    const std::wstring shown = screen();
    EXPECT_NE(shown.find(L"Gr\u00fc\u00dfe/\u00e4.txt"), std::wstring::npos) << "screen: " << [&] {
        std::string s;
        for (wchar_t c : shown) s += c < 128 ? static_cast<char>(c) : '?';
        return s;
    }();
}

// The size the temporary file of an extraction has reached, or -1.
long long temporarySize(const fs::path& dir) {
    WIN32_FIND_DATAW found;
    HANDLE f = ::FindFirstFileW((dir / ".unace-*").wstring().c_str(), &found);
    if (f == INVALID_HANDLE_VALUE) return -1;
    ::FindClose(f);
    return (static_cast<long long>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
}

// This program lets the console's Ctrl-C pass (it goes to every process on
// the console); the handler is not inherited, so vekunace gets its own.
BOOL WINAPI ignoreInThisProcess(DWORD) { return TRUE; }

TEST_F(Console, CtrlCStopsTheExtractionAndLeavesNoPartialFile) {
    ASSERT_TRUE(::SetConsoleCtrlHandler(ignoreInThisProcess, TRUE));
    constexpr std::uint64_t kSize = 256ull << 20;
    const std::string archive = (root / "big.ace").string();
    testace::writeLargeStoredArchive(archive, "big.bin", kSize);
    const struct {
        const char* name;
        bool old;  // an old big.bin to be replaced (-y)
    } cases[] = {{"new file", false}, {"replaced file", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dest);
        fs::create_directory(dest);
        if (c.old) testace::writeFile((dest / "big.bin").string(), "the old file");
        const PROCESS_INFORMATION pi = start("\"" + std::string(tool()) + "\" x -y -q -o \"" +
                                             dest.string() + "\" \"" + archive + "\"");
        bool writing = false;
        for (int wait = 0; wait < 5000 && !writing; ++wait) {
            writing = temporarySize(dest) > 0;
            if (::WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0) break;
            if (!writing) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_TRUE(writing) << "the extraction never started writing";
        // To the whole console: Wine delivers Ctrl-Break to no process
        // group, nor Ctrl-C to one other than the console's.
        EXPECT_TRUE(::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << ::GetLastError();
        EXPECT_EQ(finish(pi), 130u);
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(dest))
            left.push_back(entry.path().filename().string());
        EXPECT_EQ(left, c.old ? std::vector<std::string>{"big.bin"} : std::vector<std::string>{});
        if (c.old) EXPECT_TRUE(testace::readFile((dest / "big.bin").string()) == "the old file");
    }
}

}  // namespace
