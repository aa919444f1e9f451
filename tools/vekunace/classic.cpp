// classic.cpp - the classic command line: parsed into the native tool's
// Options, and the listing in the layout its callers read.
#include "classic.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>

#include "console.h"
#include "messages.h"
#include "names.h"
#include "openarchive.h"
#include "run.h"
#include "select.h"
#include "terminal.h"
#include "unace.h"

namespace vekunace {

const char kClassicUsage[] =
    "usage: unace COMMAND [-SWITCH...] ARCHIVE [DEST/] [NAME... | @LISTFILE]\n"
    "\n"
    "  l  list               v  list (the same)     t  test\n"
    "  x  extract with folders                      e  extract without folders\n"
    "\n"
    "  -y      yes to every question: overwrite existing files\n"
    "  -o -o-  overwrite existing files / never overwrite them\n"
    "  -p<PASSWORD>  password for encrypted entries\n"
    "  -c -c-  show / do not show comments\n"
    "  -f -f-  full names / last name components in the listing\n"
    "\n"
    "An operand after ARCHIVE that ends with '/' is the destination folder (made\n"
    "when missing; else the current folder); @LISTFILE names one entry a line.\n"
    "Without a terminal nothing is asked: existing files are kept unless -y or -o,\n"
    "and a password has to be given with -p.\n";

// Compares only the last path component: "/usr/bin/unace" matches, "unace2" does not. A null
// argv[0], which a caller of exec can cause, counts as no match.
bool calledAsClassic(const char* argv0) {
    if (!argv0) return false;
    std::string name = argv0;
    const std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name.erase(0, slash + 1);
#if defined(_WIN32)
    // unace.exe, in whatever case the file system gives it.
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // The size test keeps size() - 4 from wrapping on a short name.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0)
        name.resize(name.size() - 4);
#endif
    return name == "unace";
}

// Appends to names, so several list files and plain operands add up. On a read error the names
// taken so far remain in it.
bool readListFile(const std::string& path, std::vector<std::string>& names, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the list file " + nameText(path) + ": " + std::strerror(errno);
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        // Binary mode leaves the CR of a CRLF line in place. It has to go before the quote test,
        // which looks at the last character.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Strips one pair of quotes; a lone quote is kept as a name, and an empty pair leaves an
        // empty line, which is skipped.
        if (line.size() >= 2 && line.front() == '"' && line.back() == '"')
            line = line.substr(1, line.size() - 2);
        if (!line.empty()) names.push_back(line);
    }
    // getline stops at the end of the file and on a read error alike; bad() tells them apart.
    if (in.bad()) {
        error = "cannot read the list file " + nameText(path) + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// Fills c.run, which runCommand and list both work from, and the two classic-only fields of c.
// False means that error holds the message. Help and version return early, without asking for an
// archive.
bool parseClassicCommandLine(int argc, char** argv, ClassicOptions& c, std::string& error) {
    Options& o = c.run;
    if (argc < 2) {
        error = "missing command (l, v, t, x or e)";
        return false;
    }
    const std::string command = argv[1];
    if (command == "-h" || command == "--help") {
        o.help = true;
        return true;
    }
    if (command == "--version") {
        o.version = true;
        return true;
    }
    // The length is tested first, so strchr sees a single letter. An empty command is refused here
    // as well, where command[0] is the null character.
    if (command.size() != 1 || !std::strchr("lvtxeLVTXE", command[0])) {
        error = (command[0] == '-' ? "unknown switch " : "unknown command ") + command;
        return false;
    }
    // Setting bit 0x20 lowers an ASCII letter: 'X' (0x58) becomes 'x' (0x78).
    const char letter = static_cast<char>(command[0] | 0x20);
    c.listing = letter == 'l' || letter == 'v';
    o.command = c.listing ? 'l' : letter;
    // No classic switch sets these four, so every command gets the same values.
    o.jobs = 1;
    o.plainCalls = true;
    o.namesFromTop = true;
    o.verbosity = Verbosity::Verbose;
    bool overwriteGiven = false, destGiven = false;
    std::vector<std::string> operands;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        // Switches may stand anywhere after the command. A lone "-" and an empty argument count as
        // operands.
        if (a.size() < 2 || a[0] != '-') {
            operands.push_back(a);
            continue;
        }
        const std::string s = a.substr(1);
        // Everything after the p is the password, so "-pass" gives "ass", and "-p" alone an empty
        // password that still counts as given.
        if (s[0] == 'p' || s[0] == 'P') {
            o.password = s.substr(1);
            o.passwordGiven = true;
            // a and s are copies, so the password outlives the wipe; argv[i] reads as an empty
            // string from here on.
            std::memset(argv[i], 0, a.size());  // out of the process list early
        } else if (s == "y" || s == "Y" || s == "o" || s == "O") {
            // Of several overwrite switches the last one wins. The flag records that one was
            // given, so the terminal test at the end leaves the choice alone.
            o.overwrite = Overwrite::Always;
            overwriteGiven = true;
        } else if (s == "o-" || s == "O-") {
            o.overwrite = Overwrite::Never;
            overwriteGiven = true;
        } else if (s == "c" || s == "C" || s == "c-" || s == "C-") {
            // One character is the plain switch, two the form with the closing '-', which turns it
            // off.
            o.comments = s.size() == 1;
        } else if (s == "f" || s == "F" || s == "f-" || s == "F-") {
            c.fullPaths = s.size() == 1;
        } else {
            error = "unknown switch " + nameText(a);
            return false;
        }
    }
    if (operands.empty()) {
        error = "missing archive";
        return false;
    }
    // The first operand is the archive whatever it looks like, even with a leading '@' or a
    // trailing separator.
    o.archive = operands[0];
    for (std::size_t k = 1; k < operands.size(); ++k) {
        const std::string& a = operands[k];
        // Tested before '@', so "@x/" is a folder and not a list file.
        if (endsWithSeparator(a)) {
            if (destGiven) {
                error = "two destination folders: " + nameText(o.dest) + " and " + nameText(a);
                return false;
            }
            o.dest = a;
            destGiven = true;
        } else if (a[0] == '@' && a.size() > 1) {
            // The listed names join o.names at this operand's place; a lone '@' is taken as an
            // entry name.
            if (!readListFile(a.substr(1), o.names, error)) return false;
        } else {
            o.names.push_back(a);
        }
    }
    // Nobody to ask: an existing file stays as it is, and the run says so.
    if (!overwriteGiven && !interactive()) o.overwrite = Overwrite::Never;
    return true;
}

namespace {

// Reports each volume the listing moves on to; a missing one ends it.
struct ListVolumes {
    bool missing = false;
    int seen = 0;
    // Static so that it can serve as a plain C callback; user carries the ListVolumes given to
    // open. Returning 1 goes on, 0 gives up.
    static int32_t onVolume(void* user, const char* name, int32_t state) {
        auto* self = static_cast<ListVolumes*>(user);
        if (state != ACE_VOLUME_ASK) {
            ++self->seen;
            return 1;
        }
        std::cerr << "unace: volume " << nameText(name) << " is missing\n";
        // Lets list report the stop that follows as a missing volume.
        self->missing = true;
        return 0;
    }
};

// One entry line: DD.MM.YY HH:MM, the packed size right-aligned in 11
// columns, the size in 9, the ratio, the name from column 44. Numbers too
// wide for their columns push the rest to the right; the ratio shows at
// most 999%, so it always fits its columns.
void appendEntryLine(std::string& out, const ACEEntryInfo& info, bool fullPaths) {
    // An MS-DOS date and time: from the top 7 bits of year since 1980, 4 of month, 5 of day, 5 of
    // hour, 6 of minute, then the seconds, which are not shown. 0x5A2163C0 prints as 01.01.25
    // 12:30.
    const uint32_t t = info.FileTime;
    const unsigned year = ((t >> 25) & 0x7F) + 1980;
    unsigned long long ratio = 0;
    // Half the size is added to round to nearest: 2 bytes from 3 give (200 + 1) / 3 = 67. An empty
    // entry skips the division and shows 0%.
    if (info.UnpackedSize > 0)
        ratio = (info.PackedSize * 100 + info.UnpackedSize / 2) / info.UnpackedSize;
    // Above this bound the product with 100 has wrapped, so the computed ratio means nothing and
    // is replaced.
    if (info.PackedSize > ~0ull / 100 || ratio > 999) ratio = 999;
    char text[96];
    // Two 20-digit sizes make at most 62 characters, so text is never cut short and n is its true
    // length.
    const int n = std::snprintf(text, sizeof text, "%02u.%02u.%02u %02u:%02u %11llu %9llu %4llu%%",
                                (t >> 16) & 0x1F, (t >> 21) & 0x0F, year % 100, (t >> 11) & 0x1F,
                                (t >> 5) & 0x3F, static_cast<unsigned long long>(info.PackedSize),
                                static_cast<unsigned long long>(info.UnpackedSize), ratio);
    const std::size_t start = out.size();
    out.append(text, static_cast<std::size_t>(n));
    const std::size_t width = out.size() - start;
    // A normal line is 42 wide and gets two spaces; one of 44 or more gets a single space, so the
    // name stays apart.
    out.append(width < 44 ? 44 - width : 1, ' ');
    std::string_view name = info.Name ? info.Name : "";
    if (!fullPaths) {
        const std::size_t slash = name.rfind('/');
        if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    }
    appendNameText(out, name);
    out += '\n';
}

std::string entries(uint64_t n) { return std::to_string(n) + (n == 1 ? " entry" : " entries"); }

// Prints the listing to stdout and problems to stderr, and collects what went wrong in status for
// the exit code. A failed open ends it before any listing text.
int list(const ClassicOptions& c) {
    const Options& o = c.run;
    RunStatus status;
    ListVolumes volumes;
    OpenArchive a;
    std::string reason;
    // volumes is declared before a and so outlives it, which matters because the callback keeps
    // its address.
    const int32_t opened =
        a.open(o.archive, ACE_OPEN_LIST, ListVolumes::onVolume, nullptr, &volumes, reason);
    if (opened != ACE_OK) {
        std::cerr << "unace: " << nameText(o.archive) << ": " << resultMessage(opened)
                  << (reason.empty() ? "" : ": " + reason) << "\n";
        status.noteResult(opened);
        return status.value();
    }
    std::string out = "UNACE " VEKUNACE_VERSION " (VEK)\n";
    out += "Archive: " + nameText(o.archive) + "\n";
    // The comment goes before the header, indented, so that no line of it
    // can pass for the header line or an entry line before it.
    if (o.comments && !a.comment().empty()) {
        std::string comment = safeText(a.comment());
        while (!comment.empty() && comment.back() == '\n') comment.pop_back();
        std::size_t at = 0;
        // With <= a comment left empty by the trimming still prints one indented line. At the last
        // line end is the size, so at moves past it and the loop stops.
        while (at <= comment.size()) {
            std::size_t end = comment.find('\n', at);
            if (end == std::string::npos) end = comment.size();
            out += "    " + comment.substr(at, end - at) + "\n";
            at = end + 1;
        }
    }
    out += "\n  Date     Time       Packed      Size  Ratio    Name\n";
    Selection selection(o.names, {}, o.namesFromTop);
    ACEEntryInfo info{};
    int32_t code;
    uint64_t count = 0;
    while ((code = ACEReadEntryEx(a.handle(), &info)) == ACE_OK) {
        // With everything selected take is not called; otherwise it decides on the name.
        if (selection.selectsAll() || selection.take(info.Name ? info.Name : "")) {
            ++count;
            appendEntryLine(out, info, c.fullPaths);
            // Writes out in pieces of about 64 KiB, so a long listing does not pile up in memory.
            if (out.size() >= 1u << 16) {
                writeText(stdout, out);
                out.clear();
            }
        }
        // Runs for unselected entries too: the reader has to be moved past each entry before the
        // next header is read.
        ACEProcessFile(a.handle(), ACE_OP_SKIP, nullptr);
    }
    // Counts the entries shown, not all that were read, and appears even when the loop ended on an
    // error.
    out += "listed: " + entries(count) + "\n";
    writeText(stdout, out);
    // Buffered output may fail only at the flush, while ferror also remembers an earlier failed
    // write.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::cerr << "unace: cannot write the listing: " << std::strerror(errno) << "\n";
        status.note(kExitWrite);
    }
    // Any other code cut the listing short; the lines already printed stand, and the reason goes
    // to stderr.
    if (code != ACE_END_ARCHIVE) {
        if (code == ACE_STOP && volumes.missing) code = ACE_ERR_VOLUME;
        const std::string why = lastErrorText(a.handle());
        std::cerr << "unace: " << nameText(o.archive) << ": " << resultMessage(code)
                  << (why.empty() ? "" : ": " + why) << "\n";
        status.noteResult(code);
    }
    // Names that matched nothing are reported after the listing, each on its own line, and affect
    // the exit status.
    for (const std::string& name : selection.unmatched()) {
        std::cerr << "unace: " << nameText(name) << ": no such entry in the archive\n";
        status.note(kExitEntries);
    }
    return status.value();
}

}  // namespace

// Help and version are answered before the split, as neither sets an archive. Listing is done here
// in the classic layout; t, x and e go to runCommand with the translated options.
int runClassic(int argc, char** argv) {
    ClassicOptions c;
    std::string error;
    if (!parseClassicCommandLine(argc, argv, c, error)) {
        std::cerr << "unace: " << error << " (unace --help lists the commands)\n";
        return kExitUsage;
    }
    if (c.run.help) {
        std::cout << kClassicUsage;
        return kExitOk;
    }
    if (c.run.version) {
        std::cout << "unace " VEKUNACE_VERSION " (VEK)\n";
        return kExitOk;
    }
    if (c.listing) return list(c);
    return runCommand(c.run);
}

}  // namespace vekunace
