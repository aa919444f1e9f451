// console.h - what vekunace asks of the terminal and of the process that
// differs between POSIX and Windows: console_posix.cpp and
// console_win32.cpp, one of them built.
#pragma once

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <string_view>

// Signal numbers the exit statuses use (128 + N), also where the system has
// no such signal, and open flags Windows spells otherwise.
#ifndef SIGHUP
#define SIGHUP 1
#endif
#ifndef SIGPIPE
#define SIGPIPE 13
#endif
#if defined(_WIN32)
#ifndef O_CLOEXEC
#define O_CLOEXEC _O_NOINHERIT
#endif
#ifndef O_NOCTTY
#define O_NOCTTY 0
#endif
#endif

namespace vekunace {

// Sets the process up before anything is read or printed: the time zone
// read once (POSIX), UTF-8 in and out of the console (Windows).
void prepareProcess();

// Writes `text` (UTF-8) to `out`, stdout or stderr, after what the C++
// stream on the same handle holds: bytes as they are, except into a Windows
// console, which is given the text as characters (the C runtime would read
// the bytes in the ANSI code page there).
void writeText(std::FILE* out, std::string_view text);

// Whether standard input, output or error is a terminal (a console).
bool stdinIsTerminal();
bool stdoutIsTerminal();
bool stderrIsTerminal();

// Turns the echo of typed characters off (false) or back on; returns
// false when standard input is no terminal.
bool setEcho(bool on);

// The terminal's width on stderr, or 0 when it cannot be asked.
int consoleColumns();

// Ctrl-C, termination and hang-up (POSIX: SIGINT, SIGTERM, SIGHUP; Windows:
// Ctrl-C, Ctrl-Break and closing the console) call `stop` with the signal's
// number (SIGINT 2, SIGTERM 15, SIGHUP 1). A file-size limit becomes a write
// error; with `quietPipe` so does a closed output pipe.
void installStopHandlers(void (*stop)(int), bool quietPipe);

// The number of processors online (at least 1).
unsigned processorCount();

// How many worker threads the limit on open descriptors leaves room for
// (~0u: no limit),
// each using `perWorker` of them beside the `forMain` the main thread keeps.
unsigned workersWithinDescriptors(unsigned forMain, unsigned perWorker);

// Makes `name` lead to `target` (an existing file) for the rest of the run:
// a symbolic link, or a hard link where links need privileges. "" or the
// system's reason.
std::string linkTo(const std::string& target, const std::string& name);

// The shell's pattern match of a whole name: '*', '?' and '[...]' (with
// '!' or '^', ranges) never match '/', '\\' quotes the next character.
bool shellMatch(const std::string& pattern, const std::string& name);

// UTC time as "YYYY-MM-DDTHH:MM:SSZ", "" when out of range.
std::string utcText(long long unixTime);

}  // namespace vekunace
