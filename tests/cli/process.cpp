// process.cpp - fork, exec, wait.
#include "process.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace clitest {

namespace {

// A file that cannot be opened reads as an empty string.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// mkstemp replaces the X's in `p` in place and creates the file, so the name stays taken after the
// descriptor is closed and callers reopen it by name.
std::string tempPath(const char* what) {
    std::string p = "/tmp/vekcli-" + std::string(what) + "-XXXXXX";
    const int fd = ::mkstemp(p.data());
    if (fd >= 0) ::close(fd);
    return p;
}

}  // namespace

// Output goes to files, not pipes, so a child that writes a lot cannot block while finish() waits
// for it. Each Running must be passed to finish(), which reaps the child and removes the temporary
// files.
Running startProcess(const std::string& program, const Launch& launch) {
    Running r;
    r.outPath = launch.stdoutPath.empty() ? tempPath("out") : launch.stdoutPath;
    r.errPath = tempPath("err");
    std::string inPath;
    // Without text or a pipe, `inPath` stays empty and the child reads /dev/null.
    if (!launch.stdinText.empty() && !launch.stdinPipe) {
        inPath = tempPath("in");
        std::ofstream(inPath, std::ios::binary) << launch.stdinText;
    }
    int pipeFds[2] = {-1, -1};
    if (launch.stdinPipe && ::pipe(pipeFds) != 0) return r;
    r.pid = ::fork();
    if (r.pid == 0) {
        const int in = launch.stdinPipe
                           ? pipeFds[0]
                           : ::open(inPath.empty() ? "/dev/null" : inPath.c_str(), O_RDONLY);
        // While the child held its own copy of the write end, it would never see end of file on
        // stdin.
        if (launch.stdinPipe) ::close(pipeFds[1]);
        // Opened before the chdir below, so a relative `stdoutPath` is resolved in the runner's
        // folder.
        const int out = ::open(r.outPath.c_str(), O_WRONLY | O_TRUNC | O_CREAT, 0600);
        const int err = ::open(r.errPath.c_str(), O_WRONLY | O_TRUNC | O_CREAT, 0600);
        if (in < 0 || out < 0 || err < 0) ::_exit(126);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        if (!launch.cwd.empty() && ::chdir(launch.cwd.c_str()) != 0) ::_exit(126);
        // Nothing of the test runner's own environment leaks in.
        ::unsetenv("VEKUNACE_PASSWORD");
        ::unsetenv("COLUMNS");
        // Unset before set: a name in both lists ends up set.
        for (const auto& k : launch.unsetEnv) ::unsetenv(k.c_str());
        for (const auto& [k, v] : launch.env) ::setenv(k.c_str(), v.c_str(), 1);
        // Negative means no limit; 0 is a real one.
        if (launch.fileSizeLimit >= 0) {
            rlimit lim{static_cast<rlim_t>(launch.fileSizeLimit),
                       static_cast<rlim_t>(launch.fileSizeLimit)};
            ::setrlimit(RLIMIT_FSIZE, &lim);
        }
        if (launch.openFileLimit >= 0) {
            rlimit lim{static_cast<rlim_t>(launch.openFileLimit),
                       static_cast<rlim_t>(launch.openFileLimit)};
            ::setrlimit(RLIMIT_NOFILE, &lim);
        }
        // The signal dispositions a shell gives a foreground program.
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGPIPE, SIG_DFL);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const auto& a : launch.args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    if (launch.stdinPipe) {
        ::close(pipeFds[0]);
        const std::string& t = launch.stdinText;
        // write() may take only part of the text, so the loop resumes at `done`.
        for (std::size_t done = 0; done < t.size();) {
            const ssize_t n = ::write(pipeFds[1], t.data() + done, t.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        ::close(pipeFds[1]);
    }
    r.inPath = inPath;
    r.keepOut = !launch.stdoutPath.empty();
    return r;
}

// Blocks until the child ends. Death by a signal is reported as a shell does: SIGINT, number 2,
// gives 128 + 2 = 130.
Outcome finish(Running& r) {
    Outcome o;
    int status = 0;
    if (r.pid > 0 && ::waitpid(r.pid, &status, 0) == r.pid) {
        if (WIFEXITED(status)) o.status = WEXITSTATUS(status);
        else if (WIFSIGNALED(status)) o.status = 128 + WTERMSIG(status);
    }
    // Output sent to the caller's own `stdoutPath` is neither read nor deleted here, so `o.out`
    // stays empty.
    if (!r.keepOut) o.out = slurp(r.outPath);
    o.err = slurp(r.errPath);
    if (!r.keepOut) ::unlink(r.outPath.c_str());
    ::unlink(r.errPath.c_str());
    if (!r.inPath.empty()) ::unlink(r.inPath.c_str());
    return o;
}

Outcome runProcess(const std::string& program, const Launch& launch) {
    Running r = startProcess(program, launch);
    return finish(r);
}

}  // namespace clitest
