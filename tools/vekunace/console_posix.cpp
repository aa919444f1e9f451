// console_posix.cpp - the console and process calls on POSIX systems.
#include "console.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>

#include <fcntl.h>
#include <fnmatch.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

namespace vekunace {

void prepareProcess() {
    // Entry times are read as local time. Without TZ the C library looks
    // at /etc/localtime again for every conversion (a stat each, under a
    // lock all threads share); named once, the zone is read once.
    if (!std::getenv("TZ")) ::setenv("TZ", ":/etc/localtime", 1);
}

void writeText(std::FILE* out, std::string_view text) {
    // std::cout and std::cerr write through the same FILE here.
    std::fwrite(text.data(), 1, text.size(), out);
}

bool stdinIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }
bool stdoutIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }
bool stderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

bool setEcho(bool on) {
    termios t{};
    if (::tcgetattr(STDIN_FILENO, &t) != 0) return false;
    if (on) {
        t.c_lflag |= ECHO;
    } else {
        t.c_lflag &= static_cast<tcflag_t>(~ECHO);
        t.c_lflag |= ECHONL;
    }
    ::tcsetattr(STDIN_FILENO, TCSANOW, &t);
    return true;
}

int consoleColumns() {
    winsize ws{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
    return 0;
}

void installStopHandlers(void (*stop)(int), bool quietPipe) {
    struct sigaction sa {};
    sa.sa_handler = stop;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a prompt waiting for input returns
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &sa, nullptr);
    std::signal(SIGXFSZ, SIG_IGN);
    if (quietPipe) std::signal(SIGPIPE, SIG_IGN);
}

unsigned processorCount() {
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<unsigned>(online) : 1u;
}

unsigned workersWithinDescriptors(unsigned forMain, unsigned perWorker) {
    rlimit lim{};
    if (::getrlimit(RLIMIT_NOFILE, &lim) != 0 || lim.rlim_cur == RLIM_INFINITY) return ~0u;
    // The lowest free descriptor tells how many are taken already.
    const int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (probe < 0) return 0;
    ::close(probe);
    const rlim_t used = static_cast<rlim_t>(probe) + forMain;
    if (lim.rlim_cur <= used) return 0;
    const rlim_t n = (lim.rlim_cur - used) / perWorker;
    return n > 1024 ? 1024u : static_cast<unsigned>(n);
}

std::string linkTo(const std::string& target, const std::string& name) {
    if (::symlink(target.c_str(), name.c_str()) == 0) return {};
    return std::strerror(errno);
}

bool shellMatch(const std::string& pattern, const std::string& name) {
    return ::fnmatch(pattern.c_str(), name.c_str(), FNM_PATHNAME) == 0;
}

std::string utcText(long long unixTime) {
    const std::time_t tt = static_cast<std::time_t>(unixTime);
    std::tm tm{};
    char buf[40];
    if (!gmtime_r(&tt, &tm)) return "";
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

}  // namespace vekunace
