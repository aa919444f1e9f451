// options.cpp - command-line parsing.
#include "options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace vekunace {

const char kUsage[] =
    "usage: vekunace l [-b|--json] [options] ARCHIVE [NAME...]\n"
    "       vekunace t [options] ARCHIVE [NAME...]\n"
    "       vekunace x [options] ARCHIVE [DEST] [NAME...]\n"
    "       vekunace e [options] ARCHIVE [DEST] [NAME...]\n"
    "       vekunace p [options] ARCHIVE [NAME...]\n"
    "       vekunace c [options] ARCHIVE OUTPUT [NAME...]\n"
    "       vekunace -h | --help | --version\n"
    "\n"
    "  l  list          t  test          x  extract with folders\n"
    "  e  extract without folders        p  entry data to standard output\n"
    "  c  convert to .tar, .tar.gz, .tar.xz, .tar.zst, .zip or .7z\n"
    "\n"
    "  -o DIR, --output DIR   destination folder (then every operand after ARCHIVE is a name)\n"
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
    "matches at any depth, a folder's name selects what is inside it.\n"
    "Exit status: 0 success, 1 some entries failed, 2 usage, 3 password needed,\n"
    "4 archive missing or unreadable, 5 not an ACE archive or broken, 6 volume\n"
    "missing, 7 write error, 128+N interrupted by signal N.\n";

namespace {

bool parseJobs(const std::string& text, unsigned& jobs) {
    if (text.empty() || text.size() > 4) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    const unsigned long v = std::strtoul(text.c_str(), nullptr, 10);
    if (v < 1 || v > 1024) return false;
    jobs = static_cast<unsigned>(v);
    return true;
}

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
    if (first.size() != 1 || !std::strchr("ltxepc", first[0])) {
        error = (first[0] == '-' ? "unknown option " : "unknown command ") + first;
        return false;
    }
    o.command = first[0];
    const bool extracts = o.command == 'x' || o.command == 'e';
    const bool converts = o.command == 'c';
    bool outputGiven = false;
    std::vector<std::string> operands;
    bool options = true;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        // The value of an option, attached (-oDIR) or as the next argument.
        auto value = [&](std::size_t attached, std::string& out) {
            if (a.size() > attached) {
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
        if (!options || a.size() < 2 || a[0] != '-') {
            operands.push_back(a);
        } else if (a == "--") {
            options = false;
        } else if (a == "-h" || a == "--help") {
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
            wipeArgument(argv[i]);
        } else if (a == "--password-file") {
            if (!value(a.size(), o.passwordFile)) return false;
        } else if (a == "--exclude" || a.rfind("--exclude=", 0) == 0) {
            std::string pattern;
            if (!value(a[9] == '=' ? 10 : a.size(), pattern)) return false;
            o.excludes.push_back(pattern);
        } else if (converts && a == "--decrypt") {
            o.decrypt = true;
        } else if (converts && a == "--encrypt") {
            o.encrypt = true;
        } else if (converts && (a == "--format" || a.rfind("--format=", 0) == 0)) {
            if (!value(a[8] == '=' ? 9 : a.size(), o.format)) return false;
        } else if (converts && (a == "--comment-file" || a.rfind("--comment-file=", 0) == 0)) {
            if (!value(a.size() > 14 && a[14] == '=' ? 15 : a.size(), o.commentFile)) return false;
            if (o.commentFile.empty()) {
                error = "--comment-file needs a name";
                return false;
            }
        } else if (extracts && (a.rfind("-o", 0) == 0 || a == "--output")) {
            if (!value(a == "--output" ? a.size() : 2, o.dest)) return false;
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
    if (o.help || o.version) return true;
    if (operands.empty()) {
        error = "missing archive";
        return false;
    }
    o.archive = operands[0];
    std::size_t next = 1;
    if (extracts && !outputGiven && operands.size() > 1) o.dest = operands[next++];
    if (o.command == 'c') {
        if (operands.size() < 2) {
            error = "missing output file";
            return false;
        }
        o.dest = operands[next++];
    }
    o.names.assign(operands.begin() + static_cast<std::ptrdiff_t>(next), operands.end());
    return true;
}

bool resolvePassword(Options& o, std::string& error) {
    if (o.passwordGiven) return true;
    if (!o.passwordFile.empty()) {
        std::ifstream in(o.passwordFile, std::ios::binary);
        if (!in) {
            error = "cannot read the password file " + o.passwordFile + ": " + std::strerror(errno);
            return false;
        }
        std::getline(in, o.password);
        if (!o.password.empty() && o.password.back() == '\r') o.password.pop_back();
        o.passwordGiven = true;
        return true;
    }
    if (const char* env = std::getenv("VEKUNACE_PASSWORD")) {
        o.password = env;
        o.passwordGiven = true;
    }
    return true;
}

}  // namespace vekunace
