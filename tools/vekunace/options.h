// options.h - the command line of vekunace, parsed.
#pragma once

#include <string>
#include <vector>

namespace vekunace {

enum class Overwrite { Ask, Always, Never };
enum class Verbosity { Quiet, Normal, Verbose };
enum class ListStyle { Table, Json, Bare };

struct Options {
    char command = 0;  // l t x e p c; 0 with help or version
    bool help = false;
    bool version = false;
    Overwrite overwrite = Overwrite::Ask;
    Verbosity verbosity = Verbosity::Normal;
    ListStyle listStyle = ListStyle::Table;
    bool passwordGiven = false;
    std::string password;
    std::string passwordFile;  // --password-file
    std::string archive;
    std::string dest;                // x, e: the folder ("" = the current one); c: the output file
    unsigned jobs = 0;               // 0: one per online processor
    std::vector<std::string> names;  // names and patterns that select entries
    std::vector<std::string> excludes;  // patterns that remove entries
    bool comments = true;               // print the archive comment
    // A name without '/' selects at the top of the archive only, not at any
    // depth.
    bool namesFromTop = false;
    // No thread besides the main one, and extraction with plain file calls
    // only: what a system-call jail allows.
    bool plainCalls = false;
    // c: encrypted entries written unencrypted (--decrypt), or into an
    // AES-256 encrypted zip (--encrypt); the output format when not the
    // output's suffix (--format, needed for "-"); the archive comment as an
    // entry of this name (--comment-file).
    bool decrypt = false;
    bool encrypt = false;
    std::string format;
    std::string commentFile;
};

// Fills `o` from the arguments; on a usage error returns false with a one-line
// reason in `error`. Wipes the -p argument in argv so it leaves the process
// list early.
bool parseCommandLine(int argc, char** argv, Options& o, std::string& error);

// Takes the password from --password-file or VEKUNACE_PASSWORD when -p gave
// none. False with a reason when the file cannot be read.
bool resolvePassword(Options& o, std::string& error);

extern const char kUsage[];

}  // namespace vekunace
