// vekunace - list, test and extract ACE archives.
//
//   vekunace l ARCHIVE
//   vekunace t [-p PASSWORD] ARCHIVE
//   vekunace x [-y|-n] [-p PASSWORD] ARCHIVE DEST
//
// Exit status 0 only when every entry was handled successfully; 1 when an
// entry or the archive failed; 2 on a usage error.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "messages.h"
#include "terminal.h"
#include "unace.h"

namespace {

using namespace vekunace;

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

enum class Overwrite { Ask, Always, Never };

struct Options {
    char command = 0;
    Overwrite overwrite = Overwrite::Ask;
    std::string password;  // empty: none given
    std::string archive;
    std::string dest;
};

ProgressBar g_bar;

int32_t onVolume(const char* name, int32_t state) {
    static int reported = 0;
    if (state != ACE_VOLUME_ASK) {
        // The first report is the archive itself.
        if (reported++ > 0) {
            g_bar.finish();
            std::cerr << "volume " << safeText(name) << "\n";
        }
        return 1;
    }
    g_bar.finish();
    if (!interactive()) {
        std::cerr << "vekunace: volume " << safeText(name) << " is missing\n";
        return 0;
    }
    const std::string answer = askLine(
        "Volume " + safeText(name) + " is missing. Put it in place and press Enter (q to stop): ");
    return (answer == "q" || answer == "Q" || !std::cin) ? 0 : 1;
}

int32_t onData(uint32_t, int32_t size) {
    g_bar.advance(size);
    return 1;
}

void usage() {
    std::cerr << "usage: vekunace l ARCHIVE\n"
                 "       vekunace t [-p PASSWORD] ARCHIVE\n"
                 "       vekunace x [-y|-n] [-p PASSWORD] ARCHIVE DEST\n"
                 "  -y  overwrite existing files    -n  never overwrite\n"
                 "  -p  password (without it, asked for on a terminal when needed)\n";
}

bool parse(int argc, char** argv, Options& o) {
    if (argc < 2 || std::strlen(argv[1]) != 1 || !std::strchr("ltx", argv[1][0])) return false;
    o.command = argv[1][0];
    std::vector<std::string> positional;
    bool options = true;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (options && a == "--") {
            options = false;
        } else if (options && a == "-y" && o.command == 'x') {
            o.overwrite = Overwrite::Always;
        } else if (options && a == "-n" && o.command == 'x') {
            o.overwrite = Overwrite::Never;
        } else if (options && a == "-p" && o.command != 'l' && i + 1 < argc) {
            o.password = argv[++i];
            // Shorten the time it shows in the process list.
            std::memset(argv[i], 0, std::strlen(argv[i]));
        } else if (options && a.size() > 1 && a[0] == '-') {
            return false;
        } else {
            positional.push_back(a);
        }
    }
    const std::size_t want = o.command == 'x' ? 2 : 1;
    if (positional.size() != want) return false;
    o.archive = positional[0];
    if (want == 2) o.dest = positional[1];
    return true;
}

std::string formatDate(uint32_t t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u", ((t >> 25) & 0x7F) + 1980,
                  (t >> 21) & 0x0F, (t >> 16) & 0x1F, (t >> 11) & 0x1F, (t >> 5) & 0x3F);
    return buf;
}

// Packed size as a percentage of the unpacked size.
std::string ratio(unsigned long long packed, unsigned long long unpacked) {
    if (unpacked == 0) return "  0%";
    char buf[16];
    std::snprintf(buf, sizeof buf, "%3.0f%%",
                  100.0 * static_cast<double>(packed) / static_cast<double>(unpacked));
    return buf;
}

void wipe(std::string& s) {
    volatile char* p = s.data();
    for (std::size_t i = 0; i < s.size(); ++i) p[i] = 0;
    s.clear();
}

class Session {
public:
    explicit Session(Options& o) : o_(o), comment_(65535), extra_(65535) {}
    ~Session() {
        ACECloseArchive(handle_);
        wipe(o_.password);
    }

    int run() {
        open_.ArchiveName = o_.archive.c_str();
        open_.OpenMode = o_.command == 'l' ? ACE_OPEN_LIST : ACE_OPEN_EXTRACT;
        open_.CommentBuffer = comment_.data();
        open_.CommentBufferSize = static_cast<uint32_t>(comment_.size());
        open_.ChangeVolumeCallback = onVolume;
        open_.ProcessDataCallback = o_.command == 'l' ? nullptr : onData;
        entry_.ExtraBuffer = extra_.data();
        entry_.ExtraBufferSize = static_cast<uint32_t>(extra_.size());

        if (o_.command == 'x') {
            std::error_code ec;
            std::filesystem::create_directories(o_.dest, ec);
            if (!std::filesystem::is_directory(o_.dest)) {
                std::cerr << "vekunace: " << o_.dest << ": cannot create the destination folder\n";
                return kExitFailed;
            }
        }
        handle_ = ACEOpenArchive(&open_);
        if (open_.OpenResult != ACE_OK) {
            std::cerr << "vekunace: " << o_.archive << ": " << resultMessage(open_.OpenResult)
                      << "\n";
            return kExitFailed;
        }
        if (!o_.password.empty()) ACESetPassword(handle_, o_.password.c_str());
        if (open_.CommentSize)
            std::cout << safeText(std::string(comment_.data(), open_.CommentSize)) << "\n\n";

        int32_t code;
        if (o_.command == 'l')
            std::cout << "      Size     Packed Ratio Date             Volume          Name\n";
        while ((code = ACEReadHeader(handle_, &entry_)) == ACE_OK) {
            ++entries_;
            if (o_.command == 'l') list();
            else handle();
        }
        g_bar.finish();
        if (o_.command == 'l')
            std::printf("%10llu %10llu %s  %d entries\n", total_, packed_,
                        ratio(packed_, total_).c_str(), entries_);
        if (code != ACE_END_ARCHIVE) {
            std::cerr << "vekunace: " << o_.archive << ": " << resultMessage(code) << "\n";
            return kExitFailed;
        }
        if (o_.command != 'l') {
            std::cerr << entries_ << " entries, " << failed_ << " failed";
            if (skipped_) std::cerr << ", " << skipped_ << " kept as they were";
            std::cerr << "\n";
        }
        return failed_ ? kExitFailed : kExitOk;
    }

private:
    void list() {
        const std::string volume = std::filesystem::path(entry_.ArchiveName).filename().string();
        std::printf("%10u %10u %s %s %-15s %s\n", entry_.UnpackedSize, entry_.PackedSize,
                    ratio(entry_.PackedSize, entry_.UnpackedSize).c_str(),
                    formatDate(entry_.FileTime).c_str(), safeText(volume).c_str(),
                    safeText(entry_.FileName).c_str());
        if (entry_.ExtraBuffer[0])
            std::printf("           %s\n", safeText(entry_.ExtraBuffer).c_str());
        total_ += entry_.UnpackedSize;
        packed_ += entry_.PackedSize;
        ACEProcessFile(handle_, ACE_OP_SKIP, nullptr);
    }

    int32_t process(int32_t op) {
        g_bar.start(entry_.FileName, entry_.UnpackedSize);
        const int32_t code =
            ACEProcessFile(handle_, op, o_.command == 'x' ? o_.dest.c_str() : nullptr);
        g_bar.finish();
        return code;
    }

    void handle() {
        const std::string name = safeText(entry_.FileName);
        int32_t op = o_.command == 't'                   ? ACE_OP_TEST
                     : o_.overwrite == Overwrite::Always ? ACE_OP_EXTRACT_REPLACE
                                                         : ACE_OP_EXTRACT;
        int32_t code = process(op);
        // Ask for a password when one is needed, and again (up to three
        // times) when the one typed for this entry was wrong.
        for (int tries = 0; interactive() && tries < 3 &&
                            (code == ACE_ERR_PASSWORD_NEEDED || (code == ACE_ERR_CRC && tries > 0));
             ++tries) {
            if (code == ACE_ERR_CRC) std::cerr << name << ": wrong password\n";
            std::string pw = askPassword("Password for " + name + ": ");
            ACESetPassword(handle_, pw.c_str());
            wipe(pw);
            code = process(op);
        }
        if (code == ACE_ERR_EXISTS) code = onExists(name);
        if (code == ACE_OK) {
            std::cout << (o_.command == 't' ? "tested   " : "extracted ") << name << "\n";
        } else if (code != kKept) {
            std::cerr << name << ": " << resultMessage(code) << "\n";
            ++failed_;
        }
    }

    static constexpr int32_t kKept = -1000;

    int32_t onExists(const std::string& name) {
        if (o_.overwrite != Overwrite::Never) {
            if (!interactive()) return ACE_ERR_EXISTS;  // reported, and counts as failed
            const std::string a =
                askLine(name + " exists. Overwrite? [y]es, [n]o, [A]ll, [N]one: ");
            if (a == "A") o_.overwrite = Overwrite::Always;
            if (a == "N") o_.overwrite = Overwrite::Never;
            if (a == "y" || a == "Y" || a == "A") return process(ACE_OP_EXTRACT_REPLACE);
        }
        std::cout << "kept     " << name << " (exists)\n";
        ++skipped_;
        return kKept;
    }

    Options& o_;
    std::vector<char> comment_, extra_;
    ArchiveOpenRecord open_{};
    EntryHeaderRecord entry_{};
    ACEHandle handle_ = 0;
    int entries_ = 0, failed_ = 0, skipped_ = 0;
    unsigned long long total_ = 0, packed_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        usage();
        return kExitUsage;
    }
    Session session(o);
    return session.run();
}
