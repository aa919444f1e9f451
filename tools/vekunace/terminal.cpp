// terminal.cpp - prompts, progress bar, safe text.
#include "terminal.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

#include <termios.h>
#include <unistd.h>

namespace vekunace {

// Whether the standard streams are terminals does not change during a run;
// asking once spares a system call per entry.
bool interactive() {
    static const bool tty = ::isatty(STDIN_FILENO) == 1;
    return tty;
}

namespace {
bool stderrIsTerminal() {
    static const bool tty = ::isatty(STDERR_FILENO) == 1;
    return tty;
}
}  // namespace

std::string askLine(const std::string& prompt) {
    std::cerr << prompt << std::flush;
    std::string line;
    if (!std::getline(std::cin, line)) return {};
    return line;
}

std::string askPassword(const std::string& prompt) {
    termios old{};
    const bool tty = ::tcgetattr(STDIN_FILENO, &old) == 0;
    if (tty) {
        termios quiet = old;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        quiet.c_lflag |= ECHONL;
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line = askLine(prompt);
    if (tty) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
    return line;
}

std::string safeText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (c == '\n' || c == '\t') {
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            out += '^';
            out += static_cast<char>(c == 0x7F ? '?' : c + 0x40);
        } else if (c == 0xC2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            out += '?';  // a C1 control character, e.g. the one-byte CSI
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

void ProgressBar::start(const std::string& name, std::uint32_t total) {
    active_ = stderrIsTerminal();
    name_ = safeText(name);
    if (name_.size() > 40) name_ = "..." + name_.substr(name_.size() - 37);
    total_ = total;
    done_ = 0;
    lastPercent_ = -1;
}

void ProgressBar::advance(std::int32_t bytes) {
    if (!active_ || bytes <= 0) return;
    done_ += static_cast<std::uint64_t>(bytes);
    const int percent =
        total_ ? static_cast<int>(std::min<std::uint64_t>(100, done_ * 100 / total_)) : 100;
    if (percent == lastPercent_) return;
    lastPercent_ = percent;
    constexpr int kWidth = 30;
    const int filled = percent * kWidth / 100;
    std::fprintf(stderr, "\r%3d%% [%s%s] %s", percent,
                 std::string(static_cast<std::size_t>(filled), '#').c_str(),
                 std::string(static_cast<std::size_t>(kWidth - filled), ' ').c_str(),
                 name_.c_str());
    std::fflush(stderr);
}

void ProgressBar::finish() {
    if (active_ && lastPercent_ >= 0) std::fprintf(stderr, "\r\033[K");
    active_ = false;
}

}  // namespace vekunace
