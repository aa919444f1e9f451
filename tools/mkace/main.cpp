// mkace - makes ACE archives with the project's writer.
//
//   mkace [--method stored|lz77|blocked] [--level fast|best] [--solid]
//         [--dictionary SIZE] [--comment TEXT] [--password PASSWORD]
//         [--volume-size BYTES] [--submode lz77|delta|exe|sound|pic] [-v]
//         ARCHIVE PATH...
//
// --dictionary takes a power of two from 32K to 4M (default 1M). -v lists
// every entry as written: its method and, for blocked entries, the bytes
// each sub-mode coded.
//
// Each PATH is stored under its name relative to the working directory,
// '\' separated; folders are stored with their contents. The password may
// also come from the environment variable MKACE_PASSWORD, which keeps it
// out of the process list.
#include "acewriter/acewriter.h"
#include "collect.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const char kUsage[] =
    "usage: mkace [--method stored|lz77|blocked] [--level fast|best] [--solid]\n"
    "             [--dictionary 32K..4M] [--comment TEXT] [--password PASSWORD]\n"
    "             [--volume-size BYTES] [--submode lz77|delta|exe|sound|pic] [-v]\n"
    "             ARCHIVE PATH...\n"
    "The password can also be given in the environment as MKACE_PASSWORD.\n";

// Being noreturn lets callers use it where a value is due, as parseDictionary does on its last
// line.
[[noreturn]] void usage(const std::string& message) {
    std::cerr << "mkace: " << message << "\n" << kUsage;
    std::exit(2);
}

// A byte count with an optional K or M suffix; `what` names it in errors.
std::uint64_t parseSize(const std::string& s, const std::string& what) {
    std::size_t used = 0;
    unsigned long long v = 0;
    try {
        // stoull leaves in `used` the place where the digits end: "64K" gives 64 with suffix "K",
        // then 64 << 10 = 65536. It throws both on text without a number and on a number too
        // large.
        v = std::stoull(s, &used);
    } catch (const std::exception&) {
        usage("bad " + what + ": " + s);
    }
    std::string suffix = s.substr(used);
    if (suffix == "k" || suffix == "K") v <<= 10;
    else if (suffix == "m" || suffix == "M") v <<= 20;
    else if (!suffix.empty()) usage("bad " + what + ": " + s);
    if (v == 0) usage(what + " must be positive");
    return v;
}

// The dictionary: a power of two from 32 KiB to 4 MiB, as its bit count.
unsigned parseDictionary(const std::string& s) {
    const std::uint64_t v = parseSize(s, "dictionary size");
    // Returns the exponent, so 32K gives 15, 1M gives 20 and 4M gives 22.
    for (unsigned bits = 15; bits <= 22; ++bits)
        if (v == std::uint64_t{1} << bits) return bits;
    usage("dictionary size must be a power of two from 32K to 4M: " + s);
}

// One line an entry: NAME: SIZE -> PACKED METHOD, and for blocked entries
// the plain bytes of every sub-mode that coded any.
void report(const std::vector<acewriter::EntryReport>& entries) {
    static const char* const kMethods[] = {"stored", "lz77", "blocked"};
    for (const auto& e : entries) {
        std::cout << e.name << ": ";
        if (e.directory) {
            std::cout << "folder\n";
            continue;
        }
        std::cout << e.size << " -> " << e.packed << " " << kMethods[e.compType];
        const char* sep = ":";
        if (e.compType == 2)
            for (unsigned m = 0; m < acewriter::kModeCount; ++m)
                if (e.modeBytes[m]) {
                    std::cout << sep << " " << acewriter::kModeNames[m] << " " << e.modeBytes[m];
                    sep = ",";
                }
        std::cout << "\n";
    }
}

}  // namespace

int main(int argc, char** argv) {
    acewriter::EntryOptions opt;
    acewriter::ArchiveOptions archiveOpt;
    std::string comment, archive;
    bool methodGiven = false, submodeGiven = false, passwordGiven = false, verbose = false;
    std::vector<std::string> paths;

    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage(a + " needs a value");
            return argv[++i];
        };
        if (a == "--method") {
            const std::string v = value();
            methodGiven = true;
            if (v == "stored") opt.method = acewriter::Method::Stored;
            else if (v == "lz77") opt.method = acewriter::Method::Lz77;
            else if (v == "blocked") opt.method = acewriter::Method::Blocked;
            else usage("unknown method " + v);
        } else if (a == "--level") {
            const std::string v = value();
            if (v == "fast") opt.level = acewriter::Level::Fast;
            else if (v == "best") opt.level = acewriter::Level::Best;
            else usage("unknown level " + v);
        } else if (a == "--solid") {
            archiveOpt.solid = true;
        } else if (a == "--comment") {
            comment = value();
        } else if (a == "--password") {
            opt.password = value();
            passwordGiven = true;
        } else if (a == "--volume-size") {
            archiveOpt.volumeSize = parseSize(value(), "volume size");
        } else if (a == "--dictionary") {
            opt.dictBits = parseDictionary(value());
        } else if (a == "--submode") {
            const std::string v = value();
            submodeGiven = true;
            if (v == "lz77") opt.submode = acewriter::Submode::Lz77;
            else if (v == "delta") opt.submode = acewriter::Submode::Delta;
            else if (v == "exe") opt.submode = acewriter::Submode::Exe;
            else if (v == "sound") opt.submode = acewriter::Submode::Sound;
            else if (v == "pic") opt.submode = acewriter::Submode::Pic;
            else usage("unknown submode " + v);
        } else if (a == "-v" || a == "--verbose") {
            verbose = true;
        } else if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (a.size() > 1 && a[0] == '-' && a != "-") {
            usage("unknown option " + a);
        } else if (archive.empty()) {
            archive = a;
        } else {
            paths.push_back(a);
        }
    }
    if (archive.empty() || paths.empty()) usage("an archive and at least one path are needed");
    if (submodeGiven) {
        if (methodGiven && opt.method != acewriter::Method::Blocked)
            usage("--submode needs --method blocked");
        opt.method = acewriter::Method::Blocked;
    }
    if (!passwordGiven) {
        if (const char* env = std::getenv("MKACE_PASSWORD")) opt.password = env;
    }

    try {
        std::vector<mkace::Item> items;
        for (const auto& p : paths) mkace::collect(p, archive, items);
        if (items.empty()) throw std::runtime_error("nothing to store");
        acewriter::Archive a(archiveOpt);
        if (!comment.empty()) a.setComment(comment);
        for (const auto& item : items) {
            acewriter::EntryOptions o = opt;
            o.dosTime = acewriter::dosTime(item.mtime);
            o.attributes = item.readOnly ? 0x21 : 0x20;
            if (item.directory) {
                o.attributes = 0x10;
                a.addDirectory(item.name, o);
            } else {
                a.addFileFrom(item.name, item.path, o);
            }
        }
        const auto volumes = a.write(archive);
        if (verbose) report(a.report());
        std::uint64_t packed = 0;
        for (const auto& v : volumes) {
            std::ifstream f(v, std::ios::binary | std::ios::ate);
            packed += static_cast<std::uint64_t>(f.tellg());
        }
        std::uint64_t plain = 0;
        for (const auto& item : items)
            if (!item.directory) plain += item.size;
        std::cout << archive << ": " << items.size() << " entries, " << plain << " -> " << packed
                  << " bytes";
        if (volumes.size() > 1) std::cout << " in " << volumes.size() << " volumes";
        std::cout << "\n";
    } catch (const std::exception& e) {
        std::cerr << "mkace: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
