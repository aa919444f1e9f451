// classic.h - the program under the name `unace`: the command syntax and the
// listing that archive managers, file managers and unpackers were written
// against.
//
//   unace l|v|t|x|e [-SWITCH...] ARCHIVE [DEST/] [NAME... | @LISTFILE]
//
// Switches may stand before or after the archive; an operand ending with
// '/' is the destination folder; @LISTFILE reads one name a line.
#pragma once

#include <string>
#include <vector>

#include "options.h"

namespace vekunace {

// Whether the program was started under the classic name (argv[0]'s last
// component is "unace").
bool calledAsClassic(const char* argv0);

// What the classic command line asks for, beyond what Options carries.
struct ClassicOptions {
    Options run;            // the run as the native tool would carry it out
    bool listing = false;   // l or v
    bool fullPaths = true;  // -f / -f-
};

// Fills `c` from the arguments; false with a one-line reason in `error`
// for a bad command line. Reads @LISTFILE.
bool parseClassicCommandLine(int argc, char** argv, ClassicOptions& c, std::string& error);

// The names of a list file: one a line, in double quotes or not, blank
// lines skipped. False with the system's reason when it cannot be read.
bool readListFile(const std::string& path, std::vector<std::string>& names, std::string& error);

// The whole run under the classic name; returns the exit status.
int runClassic(int argc, char** argv);

extern const char kClassicUsage[];

}  // namespace vekunace
