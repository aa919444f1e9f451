// vekunace - list, test, extract, print and convert ACE archives.
//
//   vekunace l [-b|--json] [options] ARCHIVE [NAME...]
//   vekunace t|p [options] ARCHIVE [NAME...]
//   vekunace x|e [options] ARCHIVE [DEST/] [NAME...]
//   vekunace c [options] ARCHIVE OUTPUT [NAME...]
//
// Started as `unace`, it speaks the classic syntax instead (classic.h).
//
// The exit statuses are listed in options.cpp (the usage text), in
// messages.h and in the manual page.
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "classic.h"
#include "console.h"
#include "messages.h"
#include "options.h"
#include "run.h"
#include "unace.h"

int main(int argc, char** argv) {
    using namespace vekunace;
    prepareProcess();
    if (calledAsClassic(argv[0])) return runClassic(argc, argv);
    Options o;
    std::string error;
    if (!parseCommandLine(argc, argv, o, error)) {
        std::cerr << "vekunace: " << error << "\n"
                  << "Try 'vekunace --help' for more information.\n";
        return kExitUsage;
    }
    if (o.help) {
        std::cout << kUsage;
        return kExitOk;
    }
    if (o.version) {
        const uint32_t v = ACEVersion();
        std::cout << "vekunace " VEKUNACE_VERSION " (libunace " << ((v >> 16) & 0xFF) << '.'
                  << ((v >> 8) & 0xFF) << '.' << (v & 0xFF) << ")\n";
        return kExitOk;
    }
    if (!resolvePassword(o, error)) {
        std::cerr << "vekunace: " << error << "\n";
        return kExitUsage;
    }
    return runCommand(o);
}
