// bench_time - times whole commands side by side.
//
//   bench_time [-c DIR] RUNS CMD_A [ARG...] [:: CMD_B [ARG...]] ...
//
// Runs the commands in turn (A B A B ...), RUNS times each after one
// warm-up round, with empty input and output thrown away, and prints one
// line per command: median, min and max wall seconds, the median peak
// resident memory of the child in KiB, the exit status of the last run, and
// the median CPU seconds (user + system, the child and what it waited for).
// The median is the figure to quote; min and max show the spread.
// "%RUN%" inside an argument becomes the number of the run (0 for the
// warm-up). With -c, DIR is emptied before every run, outside the timing,
// so that extraction always starts from an empty folder.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Run {
    double seconds = 0;
    double cpu = 0;
    long peakKiB = 0;
    int status = -1;
};

std::string g_clean;

Run runOnce(const std::vector<std::string>& args, int number) {
    if (!g_clean.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(g_clean, ec);
        std::filesystem::create_directories(g_clean, ec);
    }
    std::vector<std::string> expanded;
    for (const auto& a : args) {
        std::string e;
        std::size_t from = 0;
        for (std::size_t at; (at = a.find("%RUN%", from)) != std::string::npos; from = at + 5)
            e += a.substr(from, at - from) + std::to_string(number);
        expanded.push_back(e + a.substr(from));
    }
    std::vector<char*> argv;
    for (auto& a : expanded) argv.push_back(a.data());
    argv.push_back(nullptr);
    Run r;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("fork");
        std::exit(1);
    }
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage ru;
    wait4(pid, &status, 0, &ru);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.peakKiB = ru.ru_maxrss;
    r.cpu = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
            static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

template <class T>
T median(std::vector<T> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2 && std::strcmp(argv[1], "-c") == 0) {
        g_clean = argv[2];
        argc -= 2;
        argv += 2;
    }
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: bench_time [-c DIR] RUNS CMD [ARG...] [:: CMD [ARG...]] ...\n");
        return 2;
    }
    const int runs = std::max(1, std::atoi(argv[1]));
    std::vector<std::vector<std::string>> commands(1);
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "::") == 0) {
            commands.emplace_back();
            continue;
        }
        commands.back().push_back(argv[i]);
    }
    for (auto& c : commands)
        if (c.empty()) return 2;
    std::vector<std::vector<Run>> results(commands.size());
    for (auto& c : commands) runOnce(c, 0);  // warm-up: page cache, first touch
    for (int i = 0; i < runs; ++i)
        for (std::size_t k = 0; k < commands.size(); ++k)
            results[k].push_back(runOnce(commands[k], i + 1));
    for (const auto& rs : results) {
        std::vector<double> t;
        std::vector<double> cpu;
        std::vector<long> m;
        for (const auto& r : rs) {
            t.push_back(r.seconds);
            cpu.push_back(r.cpu);
            m.push_back(r.peakKiB);
        }
        std::printf("%.6f %.6f %.6f %ld %d %.6f\n", median(t),
                    *std::min_element(t.begin(), t.end()), *std::max_element(t.begin(), t.end()),
                    median(m), rs.back().status, median(cpu));
    }
    return 0;
}
