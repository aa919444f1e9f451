// terminal.cpp - prompts, the progress line, safe text.
#include "terminal.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "console.h"

namespace vekunace {

// Whether the standard streams are terminals does not change during a run;
// asking once spares a system call per entry.
bool interactive() {
    static const bool tty = stdinIsTerminal();
    return tty;
}

bool askLine(const std::string& prompt, std::string& line) {
    std::cerr << prompt << std::flush;
    line.clear();
    if (!std::getline(std::cin, line)) {
        // No Enter was echoed in this case, so the prompt's line is ended here.
        std::cerr << "\n";
        return false;
    }
    return true;
}

bool askPassword(const std::string& prompt, std::string& line) {
    const bool tty = setEcho(false);
    const bool ok = askLine(prompt, line);
    // Runs after a failed read too, so that end of input does not leave the terminal without echo.
    if (tty) setEcho(true);
    return ok;
}

std::string safeText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Only the CR of a CR LF pair is dropped. A lone CR goes on to become ^M, as it would let
        // later text overwrite what is already on the line.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (c == '\n' || c == '\t') {
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            out += '^';
            // Adding 0x40 gives the caret letter: ESC, 0x1B, becomes 0x5B, which is '['. DEL has
            // no such sum and is shown as ^?.
            out += static_cast<char>(c == 0x7F ? '?' : c + 0x40);
        } else if (c == 0xC2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            out += '?';  // a C1 control character, e.g. the one-byte CSI
            // Skips the second byte of the UTF-8 pair, so C2 9B yields one '?'. C2 A9 lies outside
            // the range and is copied unchanged.
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

int terminalWidth() {
    if (const int n = consoleColumns(); n > 0) return n;
    if (const char* columns = std::getenv("COLUMNS")) {
        // atoi gives 0 for text that does not start with a number, so such a COLUMNS falls through
        // to 80.
        const int n = std::atoi(columns);
        if (n > 0) return n;
    }
    return 80;
}

void Progress::begin(bool enabled) {
    enabled_ = enabled && stderrIsTerminal();
    // last_ starts at the current time, so nothing is drawn in the first 100 ms and a very short
    // run shows no line.
    start_ = last_ = std::chrono::steady_clock::now();
}

void Progress::setTotals(std::uint64_t entries, std::uint64_t bytes) {
    // The byte total is stored before the entry count is released. draw() acquires the count
    // first, so when it sees a count that is not zero, it sees the matching bytes too.
    totalBytes_.store(bytes, std::memory_order_relaxed);
    totalEntries_.store(entries, std::memory_order_release);
}

void Progress::tickSlow() {
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    draw(now);
}

namespace {

std::string size(std::uint64_t bytes) {
    char buf[32];
    const double b = static_cast<double>(bytes);
    if (bytes < 1024)
        std::snprintf(buf, sizeof buf, "%llu B", static_cast<unsigned long long>(bytes));
    else if (bytes < (1ull << 20)) std::snprintf(buf, sizeof buf, "%.1f KiB", b / 1024);
    else if (bytes < (1ull << 30)) std::snprintf(buf, sizeof buf, "%.1f MiB", b / (1 << 20));
    else std::snprintf(buf, sizeof buf, "%.2f GiB", b / (1 << 30));
    return buf;
}

std::string duration(double seconds) {
    // Rounds to the nearest second before splitting: 59.6 becomes 60 and prints as 1:00, while
    // 3725 prints as 1:02:05.
    const auto s = static_cast<long long>(seconds + 0.5);
    char buf[32];
    if (s >= 3600)
        std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    else std::snprintf(buf, sizeof buf, "%lld:%02lld", s / 60, s % 60);
    return buf;
}

}  // namespace

void Progress::draw(std::chrono::steady_clock::time_point now) {
    const std::uint64_t entries = entries_.load(std::memory_order_relaxed);
    const std::uint64_t bytes = bytes_.load(std::memory_order_relaxed);
    const std::uint64_t totalEntries = totalEntries_.load(std::memory_order_acquire);
    const std::uint64_t totalBytes = totalBytes_.load(std::memory_order_relaxed);
    const double elapsed = std::chrono::duration<double>(now - start_).count();

    // Most important first, so that cutting at the width loses the least.
    std::string line = std::to_string(entries);
    if (totalEntries) line += "/" + std::to_string(totalEntries);
    line += " entries  " + size(bytes);
    if (totalEntries) line += "/" + size(totalBytes);
    // Both totals are tested: zero entries means not known yet, and zero bytes would divide by
    // zero. Integer division rounds down, so 3 of 8 bytes show 37%, and the cap holds at 100 if
    // more bytes are counted than the total.
    if (totalEntries && totalBytes) {
        const std::uint64_t percent = std::min<std::uint64_t>(100, bytes * 100 / totalBytes);
        line = std::to_string(percent) + "%  " + line;
    }
    if (elapsed >= 1.0) {
        // The average since begin(), not the current speed; the time left is derived from it.
        const double rate = static_cast<double>(bytes) / elapsed;
        line += "  " + size(static_cast<std::uint64_t>(rate)) + "/s";
        // The subtraction below is unsigned and would wrap to a huge number if bytes had passed
        // the total; a rate of zero would divide by zero.
        if (totalEntries && rate > 0 && totalBytes > bytes)
            line += "  " + duration(static_cast<double>(totalBytes - bytes) / rate) + " left";
    }
    // The last column stays empty: some terminals wrap on writing it.
    const std::size_t width = static_cast<std::size_t>(std::max(terminalWidth() - 1, 1));
    if (line.size() > width) line.resize(width);
    // The carriage return goes back over the previous line, and the escape sequence erases what a
    // longer one left at the end.
    writeText(stderr, "\r" + line + "\033[K");
    std::fflush(stderr);
    shown_ = true;
}

void Progress::clear() {
    // Writes no escape sequence unless a line is on screen, which also keeps them out of a stderr
    // that is not a terminal.
    if (!shown_) return;
    writeText(stderr, "\r\033[K");
    std::fflush(stderr);
    shown_ = false;
}

}  // namespace vekunace
