// options.cpp - command-line parsing.
#include "options.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console.h"
#include "convert.h"
#include "names.h"

namespace vekunace {

// The text the parser below has to match: an option added, renamed or limited to other commands in
// parseCommandLine() has to change here too. Parsing runs in two steps that share one Options:
// parseCommandLine() reads argv and only notes where a password is to come from, then
// resolvePassword() fetches it from the file or the environment. Both report failure by returning
// false with a reason in `error`.
const char kUsage[] =
    "usage: vekunace l [-b|--json] [options] ARCHIVE [NAME...]\n"
    "       vekunace t [options] ARCHIVE [NAME...]\n"
    "       vekunace x [options] ARCHIVE [DEST/] [NAME...]\n"
    "       vekunace e [options] ARCHIVE [DEST/] [NAME...]\n"
    "       vekunace p [options] ARCHIVE [NAME...]\n"
    "       vekunace c [options] ARCHIVE OUTPUT [NAME...]\n"
    "       vekunace -h | --help | --version\n"
    "\n"
    "  l  list          t  test          x  extract with folders\n"
    "  e  extract without folders        p  entry data to standard output\n"
    "  c  convert to .tar, .tar.gz, .tar.xz, .tar.zst, .zip or .7z\n"
    "\n"
    "  -o DIR, --output DIR   destination folder of x and e; without it an operand\n"
    "                         after ARCHIVE that ends with '/' is the destination\n"
    "  -y                     overwrite existing files\n"
    "  -n                     never overwrite existing files\n"
    "  -p PASSWORD            password (visible to other users; prefer the next two)\n"
    "  --password-file FILE   password from the first line of FILE\n"
    "                         (or the environment variable VEKUNACE_PASSWORD)\n"
    "  --exclude PATTERN      leave out matching entries (repeatable)\n"
    "  -j N                   threads for x, t and c (default: one per processor)\n"
    "  --decrypt              c: write encrypted entries unencrypted\n"
    "  --encrypt              c: write an AES-256 encrypted .zip with the password\n"
    "  --format FORMAT        c: tar, tar.gz, tar.xz, tar.zst, zip or 7z (OUTPUT - is\n"
    "                         standard output)\n"
    "  --comment-file NAME    c: the archive comment as an entry named NAME\n"
    "  -q                     errors only          -v  each entry with result and size\n"
    "  -b                     bare names (l)       --json  one JSON object per entry (l)\n"
    "  --                     end of options\n"
    "\n"
    "NAME is an entry name or a shell pattern (*, ?, [...]); a pattern without '/'\n"
    "matches at any depth, a folder's name selects what is inside it. For x and e\n"
    "every operand after ARCHIVE is a NAME, except a first one ending with '/':\n"
    "'vekunace x a.ace readme.txt' extracts readme.txt into the current folder,\n"
    "'vekunace x a.ace out/ readme.txt' into out.\n"
    "Exit status: 0 success, 1 some entries failed, 2 usage, 3 password needed,\n"
    "4 archive missing or unreadable, 5 not an ACE archive or broken, 6 volume\n"
    "missing, 7 write error, 128+N interrupted by signal N.\n";

namespace {

// Accepts plain decimal digits only, so signs, spaces and suffixes are refused, and leaves `jobs`
// alone on failure. "0008" gives 8; "0" and "1025" fail the range check.
bool parseJobs(const std::string& text, unsigned& jobs) {
    // Four characters are enough for 1024, and the cap also keeps strtoul() below from
    // overflowing.
    if (text.empty() || text.size() > 4) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    const unsigned long v = std::strtoul(text.c_str(), nullptr, 10);
    if (v < 1 || v > 1024) return false;
    jobs = static_cast<unsigned>(v);
    return true;
}

// Overwrites the argument in place, where the process list reads it; its length has to be taken
// before the first byte becomes zero.
void wipeArgument(char* arg) { std::memset(arg, 0, std::strlen(arg)); }

}  // namespace

bool parseCommandLine(int argc, char** argv, Options& o, std::string& error) {
    if (argc < 2) {
        error = "missing command (l, t, x, e, p or c)";
        return false;
    }
    const std::string first = argv[1];
    if (first == "-h" || first == "--help") {
        o.help = true;
        return true;
    }
    if (first == "--version") {
        o.version = true;
        return true;
    }
    // The length test has to come first: strchr() also finds the terminating zero, and an empty
    // argument would otherwise pass as a command.
    if (first.size() != 1 || !std::strchr("ltxepc", first[0])) {
        error = (first[0] == '-' ? "unknown option " : "unknown command ") + first;
        return false;
    }
    o.command = first[0];
#if defined(_WIN32)
    if (o.command == 'c') {
        error = kNoConversion;
        return false;
    }
#endif
    const bool extracts = o.command == 'x' || o.command == 'e';
    const bool converts = o.command == 'c';
    bool outputGiven = false;
    std::vector<std::string> operands;
    // Turned off by "--"; from then on even words that begin with '-' are operands, so an entry
    // named "-n" can be selected.
    bool options = true;
    for (int i = 2; i < argc; ++i) {
        // A copy, because value() may move `i` on and wipeArgument() may clear argv[i] while the
        // option's own text is still needed.
        const std::string a = argv[i];
        // The value of an option, attached (-oDIR) or as the next argument.
        bool equals = false;  // --name=VALUE, VALUE perhaps empty
        // `attached` is the index where an attached value would start. "-j8" is longer than 2, so
        // the value is "8"; a bare "-j" takes the next argument, whatever it looks like, and moves
        // `i` past it.
        auto value = [&](std::size_t attached, std::string& out) {
            // `equals` covers the empty value: in "--format=" the value would start at 9, which is
            // also the length, so the size test alone would take the next argument instead.
            if (a.size() > attached || equals) {
                out = a.substr(attached);
                return true;
            }
            if (i + 1 >= argc) {
                error = "option " + a + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        // A long option with its value after '=' or as the next argument;
        // `longValue` is where an attached value starts.
        std::size_t longValue = 0;
        // Matches the whole name or the name followed by '=', so "--formatted" is not taken for
        // "--format". Sets `equals` and `longValue` only on a match, and value() has to be called
        // after it.
        auto long_ = [&](const char* name) {
            const std::size_t n = std::strlen(name);
            if (a.compare(0, n, name) != 0 || (a.size() > n && a[n] != '=')) return false;
            equals = a.size() > n;
            longValue = equals ? n + 1 : n;
            return true;
        };
        // A lone "-" and an empty argument count as operands; that lets c take "-" as its output.
        if (!options || a.size() < 2 || a[0] != '-') {
            operands.push_back(a);
        } else if (a == "--") {
            options = false;
        } else if (a == "-h" || a == "--help") {
            // Parsing goes on, so a bad option later in the line is still an error.
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "-y" && (extracts || converts)) {
            o.overwrite = Overwrite::Always;
        } else if (a == "-n" && (extracts || converts)) {
            o.overwrite = Overwrite::Never;
        } else if (a == "-q") {
            o.verbosity = Verbosity::Quiet;
        } else if (a == "-v") {
            o.verbosity = Verbosity::Verbose;
        } else if (a == "-b" && o.command == 'l') {
            o.listStyle = ListStyle::Bare;
        } else if (a == "--json" && o.command == 'l') {
            o.listStyle = ListStyle::Json;
        } else if (a.rfind("-p", 0) == 0 && a.rfind("--", 0) != 0) {
            if (!value(2, o.password)) return false;
            o.passwordGiven = true;
            // value() has left `i` at the argument that holds the password: the option itself for
            // "-pWORD", the one after it for "-p WORD".
            wipeArgument(argv[i]);
        } else if (long_("--password-file")) {
            if (!value(longValue, o.passwordFile)) return false;
        } else if (long_("--exclude")) {
            std::string pattern;
            if (!value(longValue, pattern)) return false;
            o.excludes.push_back(pattern);
        } else if (converts && a == "--decrypt") {
            o.decrypt = true;
        } else if (converts && a == "--encrypt") {
            o.encrypt = true;
        } else if (converts && long_("--format")) {
            if (!value(longValue, o.format)) return false;
        } else if (converts && long_("--comment-file")) {
            if (!value(longValue, o.commentFile)) return false;
            if (o.commentFile.empty()) {
                error = "--comment-file needs a name";
                return false;
            }
        } else if (extracts && long_("--output")) {
            if (!value(longValue, o.dest)) return false;
            // Kept apart from `dest`, which may be empty even when the option was given; an
            // operand ending in a separator is then a name.
            outputGiven = true;
        } else if (extracts && a.rfind("-o", 0) == 0) {
            if (!value(2, o.dest)) return false;
            outputGiven = true;
        } else if (a.rfind("-j", 0) == 0 &&
                   (o.command == 'x' || o.command == 't' || o.command == 'c')) {
            std::string n;
            if (!value(2, n)) return false;
            if (!parseJobs(n, o.jobs)) {
                error = "bad thread count " + n + " (-j needs a number from 1 to 1024)";
                return false;
            }
        } else {
            error = "unknown option " + a + " for " + std::string(1, o.command);
            return false;
        }
    }
    // Comes before the operand checks, since help and version need no archive.
    if (o.help || o.version) return true;
    if (operands.empty()) {
        error = "missing archive";
        return false;
    }
    o.archive = operands[0];
    // Index of the first operand not used yet. For "x a.ace out/ readme.txt" it moves to 2 and
    // leaves readme.txt as the only name; for "x a.ace readme.txt" it stays 1.
    std::size_t next = 1;
    // Only a word that ends with '/' (on Windows '\' too) is a destination:
    // anything else is a name, as unzip, 7z and bsdtar read it.
    if (extracts && !outputGiven && operands.size() > 1 && endsWithSeparator(operands[1]))
        o.dest = operands[next++];
    if (extracts) dropTrailingSeparators(o.dest);
    if (o.command == 'c') {
        if (operands.size() < 2) {
            error = "missing output file";
            return false;
        }
        o.dest = operands[next++];
    }
    // With no operands left the range is empty, and so is the list of names.
    o.names.assign(operands.begin() + static_cast<std::ptrdiff_t>(next), operands.end());
    return true;
}

namespace {

constexpr std::size_t kPasswordFileLimit = 64 << 10;

// The first line of a password file, read up to that line and at most
// kPasswordFileLimit bytes: a device or a pipe that never ends a line is
// read no further.
bool readPasswordFile(const std::string& path, std::string& password, std::string& error) {
    // Returns false in every case, so a caller can report and leave in one statement.
    auto fail = [&](const std::string& why) {
        error = "cannot read the password file " + path + ": " + why;
        return false;
    };
    // O_NOCTTY keeps a terminal given as the file from becoming the controlling terminal.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return fail(std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // Saved first because close() may change errno.
        const int e = errno;
        ::close(fd);
        return fail(std::strerror(e));
    }
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        return fail("it is a folder");
    }
    // Tests the whole file, so a larger one is refused even if its first line is short. For pipes
    // and devices the size says nothing about what follows, and the loop below sets the limit.
    if (S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) > kPasswordFileLimit) {
        ::close(fd);
        return fail("larger than 64 KiB");
    }
    std::string text;
    char buf[4096];
    bool line = false;
    // The limit is tested before each read, so `text` can pass it by at most one buffer: 65536 +
    // 4096 bytes.
    while (!line && text.size() <= kPasswordFileLimit) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int e = errno;
            ::close(fd);
            std::fill(text.begin(), text.end(), '\0');
            return fail(std::strerror(e));
        }
        if (n == 0) break;
        text.append(buf, static_cast<std::size_t>(n));
        // Searching the new bytes is enough: a line end in an earlier block would have ended the
        // loop.
        line = std::memchr(buf, '\n', static_cast<std::size_t>(n)) != nullptr;
    }
    std::memset(buf, 0, sizeof buf);
    ::close(fd);
    const std::size_t end = text.find('\n');
    // Without a line end `end` is npos and the text's length counts instead. A line of exactly
    // 65536 bytes is accepted, one byte more is not.
    if (std::min(end, text.size()) > kPasswordFileLimit) {
        std::fill(text.begin(), text.end(), '\0');
        return fail("no end of line within its first 64 KiB");
    }
    // A file without a line end is the password as a whole; an empty file gives an empty password
    // and still succeeds.
    password.assign(text, 0, end == std::string::npos ? text.size() : end);
    std::fill(text.begin(), text.end(), '\0');
    // Drops the rest of a CR LF line end: "abc\r\n" gives "abc".
    if (!password.empty() && password.back() == '\r') password.pop_back();
    return true;
}

}  // namespace

// Call after parseCommandLine(). The order is -p, then the file, then the environment; with none
// of them it still returns true and `passwordGiven` stays false.
bool resolvePassword(Options& o, std::string& error) {
    if (o.passwordGiven) return true;
    if (!o.passwordFile.empty()) {
        // A file that cannot be read is an error and does not fall back to the environment.
        if (!readPasswordFile(o.passwordFile, o.password, error)) return false;
        o.passwordGiven = true;
        return true;
    }
    // A variable that is set but empty counts as a given, empty password.
    if (const char* env = std::getenv("VEKUNACE_PASSWORD")) {
        o.password = env;
        o.passwordGiven = true;
    }
    return true;
}

}  // namespace vekunace
