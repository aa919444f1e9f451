// process.h - running vekunace as a separate process, as a user's shell
// would: arguments, environment, standard input, working directory and
// limits in; exit status (or signal), standard output and standard error out.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace clitest {

struct Launch {
    std::vector<std::string> args;                         // after the program name
    std::string cwd;                                       // "" = the test's own
    std::vector<std::pair<std::string, std::string>> env;  // added or replaced
    std::vector<std::string> unsetEnv;
    std::string stdinText;    // fed through a file; "" = /dev/null
    bool stdinPipe = false;   // through a pipe instead, closed after the text
    std::string stdoutPath;   // "" = captured
    long fileSizeLimit = -1;  // RLIMIT_FSIZE in bytes, -1 = none
    long openFileLimit = -1;  // RLIMIT_NOFILE, -1 = as inherited
};

struct Outcome {
    int status = -1;  // exit status, or 128 + signal when killed
    std::string out, err;
};

// Runs `program` to its end.
Outcome runProcess(const std::string& program, const Launch& launch);

// Starts it and returns at once; finish() collects it.
struct Running {
    pid_t pid = -1;
    std::string outPath, errPath, inPath;
    bool keepOut = false;
};
Running startProcess(const std::string& program, const Launch& launch);
Outcome finish(Running& r);

}  // namespace clitest
