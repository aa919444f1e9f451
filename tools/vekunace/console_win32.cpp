// console_win32.cpp - the console and process calls on Windows.
#include "console.h"

#include <windows.h>

#include <io.h>

#include <cstdio>
#include <ctime>
#include <iostream>
#include <mutex>
#include <streambuf>
#include <string>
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

// The length of `s` without a UTF-8 sequence cut off at its end.
std::size_t wholeSequences(const std::string& s) {
    const std::size_t n = s.size();
    for (std::size_t back = 1; back <= 4 && back <= n; ++back) {
        const unsigned char c = static_cast<unsigned char>(s[n - back]);
        if ((c & 0xC0) == 0x80) continue;  // a continuation byte: look further back
        const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return length > back ? n - back : n;
    }
    return n;
}

// A console handle given UTF-8 text as characters (WriteConsoleW): a
// sequence cut between two writes waits for its rest; bytes that are no
// UTF-8 show as U+FFFD. Worker threads report through the same streams.
class ConsoleText {
public:
    explicit ConsoleText(DWORD which) : which_(which) {}
    void write(const char* p, std::size_t n) {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_.append(p, n);
        const std::size_t whole = wholeSequences(pending_);
        if (whole == 0) return;
        const int wide =
            ::MultiByteToWideChar(CP_UTF8, 0, pending_.data(), static_cast<int>(whole), nullptr, 0);
        std::wstring text(static_cast<std::size_t>(wide), L'\0');
        ::MultiByteToWideChar(CP_UTF8, 0, pending_.data(), static_cast<int>(whole), text.data(),
                              wide);
        pending_.erase(0, whole);
        HANDLE h = ::GetStdHandle(which_);
        for (std::size_t at = 0; at < text.size();) {
            DWORD done = 0;
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - at, 16384));
            if (!::WriteConsoleW(h, text.data() + at, chunk, &done, nullptr) || done == 0) break;
            at += done;
        }
    }

private:
    DWORD which_;
    std::mutex mutex_;
    std::string pending_;
};

ConsoleText g_consoleOut(STD_OUTPUT_HANDLE);
ConsoleText g_consoleErr(STD_ERROR_HANDLE);

// std::cout or std::cerr on a console: every write goes out at once.
class ConsoleBuf : public std::streambuf {
public:
    explicit ConsoleBuf(ConsoleText& console) : console_(console) {}

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const char ch = traits_type::to_char_type(c);
        console_.write(&ch, 1);
        return c;
    }
    std::streamsize xsputn(const char* p, std::streamsize n) override {
        console_.write(p, static_cast<std::size_t>(n));
        return n;
    }

private:
    ConsoleText& console_;
};

ConsoleBuf g_outBuf(g_consoleOut);
ConsoleBuf g_errBuf(g_consoleErr);

// Whether standard output and error are a console, asked once at start-up.
bool g_outIsConsole = false;
bool g_errIsConsole = false;

}  // namespace

void prepareProcess() {
    // Names are UTF-8 throughout; the console shows and reads them so.
    ::SetConsoleOutputCP(CP_UTF8);
    ::SetConsoleCP(CP_UTF8);
    g_outIsConsole = isConsole(STD_OUTPUT_HANDLE);
    g_errIsConsole = isConsole(STD_ERROR_HANDLE);
    if (g_outIsConsole) std::cout.rdbuf(&g_outBuf);
    if (g_errIsConsole) std::cerr.rdbuf(&g_errBuf);
}

void writeText(std::FILE* out, std::string_view text) {
    const bool err = out == stderr;
    (err ? std::cerr : std::cout).flush();
    if (err ? g_errIsConsole : g_outIsConsole) {
        std::fflush(out);
        (err ? g_consoleErr : g_consoleOut).write(text.data(), text.size());
        return;
    }
    std::fwrite(text.data(), 1, text.size(), out);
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
    writeText(stderr, "\n");  // the line end the hidden input did not show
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
