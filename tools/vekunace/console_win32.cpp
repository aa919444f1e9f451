// console_win32.cpp - the console and process calls on Windows.
#include "console.h"

#include <windows.h>

#include <io.h>

#include <cstdio>
#include <ctime>
#include <thread>

namespace vekunace {

namespace {

void (*g_stop)(int) = nullptr;

BOOL WINAPI onConsoleEvent(DWORD event) {
    if (!g_stop) return FALSE;
    switch (event) {
    case CTRL_C_EVENT: g_stop(2); return TRUE;       // as SIGINT
    case CTRL_BREAK_EVENT: g_stop(15); return TRUE;  // as SIGTERM
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        g_stop(1);  // as SIGHUP
        // The system ends the process when this returns: give the run the
        // moment it needs to remove the entry in progress.
        ::Sleep(2000);
        return TRUE;
    default: return FALSE;
    }
}

bool isConsole(DWORD which) {
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(which), &mode) != 0;
}

}  // namespace

void prepareProcess() {
    // Names are UTF-8 throughout; the console shows and reads them so.
    ::SetConsoleOutputCP(CP_UTF8);
    ::SetConsoleCP(CP_UTF8);
}

bool stdinIsTerminal() { return isConsole(STD_INPUT_HANDLE); }
bool stdoutIsTerminal() { return isConsole(STD_OUTPUT_HANDLE); }
bool stderrIsTerminal() { return isConsole(STD_ERROR_HANDLE); }

bool setEcho(bool on) {
    HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (!::GetConsoleMode(in, &mode)) return false;
    mode = on ? (mode | ENABLE_ECHO_INPUT) : (mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
    ::SetConsoleMode(in, mode);
    if (!on) return true;
    std::fputc('\n', stderr);  // the line end the hidden input did not show
    return true;
}

int consoleColumns() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!::GetConsoleScreenBufferInfo(::GetStdHandle(STD_ERROR_HANDLE), &info)) return 0;
    return info.srWindow.Right - info.srWindow.Left + 1;
}

void installStopHandlers(void (*stop)(int), bool /*quietPipe*/) {
    // Windows has no SIGPIPE or SIGXFSZ: a closed pipe or a full disk is
    // a failed write already.
    g_stop = stop;
    ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

unsigned processorCount() {
    const unsigned n = std::thread::hardware_concurrency();
    return n ? n : 1u;
}

unsigned workersWithinDescriptors(unsigned /*forMain*/, unsigned /*perWorker*/) {
    // Handles have no per-process limit of that size; the C runtime's
    // table of descriptors (one per open archive) holds 8192.
    return 1024;
}

std::string linkTo(const std::string& target, const std::string& name) {
    if (::CreateHardLinkA(name.c_str(), target.c_str(), nullptr)) return {};
    char text[256] = {0};
    ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     ::GetLastError(), 0, text, sizeof text, nullptr);
    return text;
}

namespace {

// The bracket expression at `p` (after '['): whether `c` is in it; `end`
// gets the position after its ']'. No closing ']': not a bracket at all.
bool inBracket(const std::string& pat, std::size_t p, char c, std::size_t& end, bool& valid) {
    bool negate = false;
    if (p < pat.size() && (pat[p] == '!' || pat[p] == '^')) {
        negate = true;
        ++p;
    }
    bool found = false;
    bool first = true;
    while (p < pat.size() && (pat[p] != ']' || first)) {
        first = false;
        char lo = pat[p];
        if (lo == '\\' && p + 1 < pat.size()) lo = pat[++p];
        char hi = lo;
        if (p + 2 < pat.size() && pat[p + 1] == '-' && pat[p + 2] != ']') {
            std::size_t q = p + 2;
            if (pat[q] == '\\' && q + 1 < pat.size()) ++q;
            hi = pat[q];
            p = q;
        }
        if (static_cast<unsigned char>(c) >= static_cast<unsigned char>(lo) &&
            static_cast<unsigned char>(c) <= static_cast<unsigned char>(hi))
            found = true;
        ++p;
    }
    valid = p < pat.size();
    end = p + 1;
    return found != negate;
}

bool matchFrom(const std::string& pat, std::size_t p, const std::string& s, std::size_t i) {
    while (p < pat.size()) {
        const char c = pat[p];
        if (c == '*') {
            while (p < pat.size() && pat[p] == '*') ++p;
            if (p == pat.size()) return s.find('/', i) == std::string::npos;
            for (std::size_t k = i; k <= s.size(); ++k) {
                if (matchFrom(pat, p, s, k)) return true;
                if (k < s.size() && s[k] == '/') break;
            }
            return false;
        }
        if (i >= s.size()) return false;
        if (c == '?') {
            if (s[i] == '/') return false;
            ++p;
            ++i;
            continue;
        }
        if (c == '[') {
            std::size_t end = 0;
            bool valid = false;
            const bool in = inBracket(pat, p + 1, s[i], end, valid);
            if (valid) {
                if (!in || s[i] == '/') return false;
                p = end;
                ++i;
                continue;
            }
            // An unclosed '[' stands for itself.
        }
        char literal = c;
        if (c == '\\' && p + 1 < pat.size()) literal = pat[++p];
        if (s[i] != literal) return false;
        ++p;
        ++i;
    }
    return i == s.size();
}

}  // namespace

bool shellMatch(const std::string& pattern, const std::string& name) {
    return matchFrom(pattern, 0, name, 0);
}

std::string utcText(long long unixTime) {
    const std::time_t tt = static_cast<std::time_t>(unixTime);
    std::tm tm{};
    char buf[40];
    if (gmtime_s(&tm, &tt) != 0) return "";
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

}  // namespace vekunace
