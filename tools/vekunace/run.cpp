// run.cpp - the walk over an archive's entries for every command.
//
// The main thread owns everything a person sees: prompts, messages, the
// progress line and the exit status. Entries are decoded on the main
// thread's handle, or with -j on worker threads that each hold a handle of
// their own (parallel.cpp); either way each entry's outcome passes through
// settle(), which asks for passwords and overwrite answers and reports.
#include "run.h"

#include <atomic>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console.h"
#include "openarchive.h"
#include "convert.h"
#include "messages.h"
#include "names.h"
#include "runner.h"
#include "select.h"
#include "signals.h"
#include "terminal.h"

namespace vekunace {

namespace {

// Overwrites the characters before clear(), which by itself would just drop the length and leave
// the password's bytes in memory. The writes go through a volatile pointer so the compiler cannot
// discard them as stores to a buffer nobody reads again.
void wipe(std::string& s) {
    volatile char* p = s.data();
    for (std::size_t i = 0; i < s.size(); ++i) p[i] = 0;
    s.clear();
}

std::string isoTime(int64_t t) { return utcText(t); }

// The listing's columns appended to a line: a number right-aligned in
// `width` characters (wider when it needs more), the ratio as "%3.0f%%"
// prints it, the DOS time as "YYYY-MM-DD hh:mm". A listing writes a line
// for every entry, so these build it in place rather than through printf.
void appendNumber(std::string& out, unsigned long long v, std::size_t width) {
    // The largest 64-bit value has 20 digits, so 24 characters hold it with no terminator. The do
    // loop runs at least once, so 0 prints as "0" and not as an empty column.
    char text[24];  // filled from the end
    char* p = text + sizeof text;
    do {
        *--p = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    const std::size_t n = static_cast<std::size_t>(text + sizeof text - p);
    // With width 10, the value 1234 gets six spaces in front. A value longer than the column is
    // written whole and pushes the rest of the line to the right.
    if (n < width) out.append(width - n, ' ');
    out.append(p, n);
}

void appendRatio(std::string& out, unsigned long long packed, unsigned long long unpacked) {
    // Folders and empty files have no unpacked size to divide by; they show a fixed "  0%", four
    // characters wide like the other ratios below 1000%.
    if (unpacked == 0) {
        out += "  0%";
        return;
    }
    // printf rounds the exact value of the double half to even; so does lrint.
    const long long r =
        std::llrint(100.0 * static_cast<double>(packed) / static_cast<double>(unpacked));
    // 1 byte packed from 8 is 12.5, which rounds to the even 12 and gives " 12%"; 3 from 8 is 37.5
    // and gives " 38%". An entry that grew when packed shows more than 100%.
    appendNumber(out, static_cast<unsigned long long>(r), 3);
    out += '%';
}

// The fields are taken from the bits as they are, without a calendar check: a time of 0 prints as
// "1980-00-00 00:00". The low five bits, the DOS seconds, are not shown.
void appendDate(std::string& out, uint32_t t) {
    const unsigned year = ((t >> 25) & 0x7F) + 1980;  // 1980 to 2107: four digits
    char d[16] = {char('0' + year / 1000),
                  char('0' + year / 100 % 10),
                  char('0' + year / 10 % 10),
                  char('0' + year % 10),
                  '-',
                  0,
                  0,
                  '-',
                  0,
                  0,
                  ' ',
                  0,
                  0,
                  ':',
                  0,
                  0};
    // Writes two digits at a fixed place in d. The widest field, six bits of minutes, reaches 63,
    // so two digits are enough for whatever the archive holds.
    auto two = [&d](int at, unsigned v) {
        d[at] = char('0' + v / 10 % 10);
        d[at + 1] = char('0' + v % 10);
    };
    two(5, (t >> 21) & 0x0F);
    two(8, (t >> 16) & 0x1F);
    two(11, (t >> 11) & 0x1F);
    two(14, (t >> 5) & 0x3F);
    // d has no terminating zero and is exactly 16 characters long, so the length has to be passed.
    out.append(d, sizeof d);
}

// Packed size as a percentage of the unpacked size.
std::string ratio(unsigned long long packed, unsigned long long unpacked) {
    std::string s;
    appendRatio(s, packed, unpacked);
    return s;
}

std::string entries(std::uint64_t n) {
    return std::to_string(n) + (n == 1 ? " entry" : " entries");
}

std::string signalName(int sig) {
    switch (sig) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "signal " + std::to_string(sig);
    }
}

// write() may take just part of the data. If it takes 4 of 10 bytes, p moves on by 4 and the loop
// offers the remaining 6. On failure the errno value is handed back in `error`, which is left
// untouched on success.
bool writeAll(int fd, const void* data, std::size_t size, int& error) {
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            // An interrupted write is repeated, unless the interruption was a request to stop;
            // then the caller gets EINTR and the run can end.
            if (errno == EINTR && !stopSignal()) continue;
            error = errno;
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

// Turns the library's null pointers into empty strings so later code can use the fields without
// checking. nameRefused is kept apart because an empty extractName alone would not tell whether
// the library gave no name to extract to.
EntryRecord recordOf(const ACEEntryInfo& info, std::size_t index) {
    EntryRecord r;
    r.index = index;
    r.name = info.Name ? info.Name : "";
    r.size = info.UnpackedSize;
    r.packed = info.PackedSize;
    r.flags = info.Flags;
    r.mtime = info.ModificationTime;
    r.attributes = info.Attributes;
    r.nameRefused = info.ExtractName == nullptr;
    r.extractName = info.ExtractName ? info.ExtractName : "";
    r.nameProblem = info.NameProblem ? info.NameProblem : "";
    return r;
}

// ---------------------------------------------------------------------------
// Callbacks of the main thread's handle.

int32_t Runner::onVolume(void* user, const char* name, int32_t state) {
    // The library knows only a plain function and a user pointer; openMain() passes `this` as that
    // pointer, which leads back to the object here and in onData().
    return static_cast<Runner*>(user)->volume(name, state);
}

int32_t Runner::onData(void* user, uint32_t, int32_t size) {
    auto* self = static_cast<Runner*>(user);
    // While printEntry() runs, sinkToFd() receives the same bytes and adds them to the progress
    // itself, so counting them here too would double them.
    if (!self->sinking_ && size > 0) self->progress_.addBytes(static_cast<uint64_t>(size));
    self->progress_.tick();
    // Zero asks the library to stop. This is how a signal ends the decoding of a large entry
    // instead of waiting for the next turn of the loop in walk().
    return stopSignal() ? 0 : 1;
}

// Handles both reports of the library: a volume being opened, which is only announced, and a
// volume that is missing, where the return value decides. 1 means look again, 0 means give up.
int32_t Runner::volume(const char* name, int32_t state) {
    if (state != ACE_VOLUME_ASK) {
        // The first report is the archive itself.
        if (volumesSeen_++ > 0 && o_.verbosity != Verbosity::Quiet) {
            progress_.clear();
            std::cerr << "volume " << nameText(name) << "\n";
        }
        return stopSignal() ? 0 : 1;
    }
    progress_.clear();
    // Without a person to ask, or once a stop was requested, the run must not wait at a prompt.
    // volumeMissing_ lets finish() name the missing volume as the cause when the library merely
    // reports a stop.
    if (!interactive() || stopSignal()) {
        std::cerr << "vekunace: volume " << nameText(name) << " is missing\n";
        volumeMissing_ = true;
        return 0;
    }
    for (;;) {
        std::string answer;
        if (!askLine("Volume " + nameText(name) +
                         " is missing. Put it in place and press Enter, or type where it is "
                         "(q to stop): ",
                     answer) ||
            answer == "q" || answer == "Q" || stopSignal()) {
            volumeMissing_ = true;
            return 0;
        }
        if (answer.empty()) return 1;
        // A path to the volume: the library looks for it under its own name,
        // so a link of that name leads there for the rest of the run.
        std::error_code ec;
        std::filesystem::path where(answer);
        // A folder is accepted as an answer too: for a missing "a.c01", typing "/mnt/disk" means
        // "/mnt/disk/a.c01".
        if (std::filesystem::is_directory(where, ec))
            where /= std::filesystem::path(name).filename();
        if (!std::filesystem::exists(where, ec)) {
            std::cerr << nameText(where.string()) << ": " << std::strerror(ENOENT) << "\n";
            continue;
        }
        // The target is made absolute so that it names the same file whatever folder the link
        // stands in. A path that does not exist or a link that fails leads back to the prompt, not
        // to the end of the run.
        const std::filesystem::path target = std::filesystem::absolute(where, ec);
        if (const std::string why = linkTo(target.string(), name); !why.empty()) {
            std::cerr << "cannot use " << nameText(where.string()) << ": " << why << "\n";
            continue;
        }
        // Remembered only after the link was made, since the destructor unlinks every name in this
        // list.
        links_.push_back(name);
        return 1;
    }
}

// ---------------------------------------------------------------------------

Runner::Runner(Options& o)
    : o_(o), selection_(o.names, o.excludes, !o.namesFromTop), overwrite_(o.overwrite) {}

Runner::~Runner() {
    // The links stand in for volumes during this run only; unlink() removes the link and leaves
    // the volume it leads to. Then both the working password and the one in the options are
    // overwritten.
    for (const std::string& link : links_) ::unlink(link.c_str());
    wipe(password_);
    wipe(o_.password);
}

// Opens the archive with this object's callbacks. On failure the message is printed and the status
// noted here, so callers just return status_.value(). The message says "cannot open" for open and
// read errors and otherwise gives the result itself, such as damage in the archive.
bool Runner::openMain(OpenArchive& a, uint32_t mode) {
    std::string reason;
    const int32_t code = a.open(o_.archive, mode, onVolume, onData, this, reason);
    if (code == ACE_OK) return true;
    std::cerr << "vekunace: ";
    if ((code == ACE_ERR_OPEN || code == ACE_ERR_READ) && !reason.empty())
        std::cerr << "cannot open " << nameText(o_.archive) << reasonText(reason) << "\n";
    else if (code == ACE_ERR_OPEN || code == ACE_ERR_READ)
        std::cerr << "cannot open " << nameText(o_.archive) << ": " << resultMessage(code) << "\n";
    else
        std::cerr << nameText(o_.archive) << ": " << resultMessage(code) << reasonText(reason)
                  << "\n";
    status_.noteResult(code);
    return false;
}

// Success is judged by whether a folder is there afterwards, not by ec, so a folder that existed
// before is fine. If something else has that name and ec holds no error, ENOTDIR supplies the
// text.
bool Runner::makeDestination() {
    dest_ = o_.dest.empty() ? "." : o_.dest;
    std::error_code ec;
    std::filesystem::create_directories(dest_, ec);
    if (!std::filesystem::is_directory(dest_)) {
        std::cerr << "vekunace: cannot create the destination folder " << nameText(dest_) << ": "
                  << (ec ? ec.message() : std::strerror(ENOTDIR)) << "\n";
        status_.note(kExitWrite);
        return false;
    }
    return true;
}

// With p, standard output carries the entries' bytes, so the comment goes to standard error there
// and cannot mix with the data.
void Runner::printComment(const std::string& comment, bool toStderr) {
    if (comment.empty() || !o_.comments || o_.verbosity == Verbosity::Quiet) return;
    (toStderr ? std::cerr : std::cout) << safeText(comment) << "\n\n";
}

int Runner::run() {
    installSignalHandlers(o_.command == 'p');
    password_ = o_.password;
    if (o_.command == 'c') return convert();
    if (o_.command == 'l') return list();
    // Only x and t run in parallel: p must write its entries in order to one stream, and e goes
    // through walk() as well. Plain calls and a job count of 1 also lead to walk().
    if ((o_.command == 'x' || o_.command == 't') && o_.jobs != 1 && !o_.plainCalls) {
        const int r = runParallel();
        if (r >= 0) return r;  // < 0: the archive is walked in order instead
    }
    return walk();
}

// ---------------------------------------------------------------------------
// Listing.

int Runner::list() {
    OpenArchive a;
    if (!openMain(a, ACE_OPEN_LIST)) return status_.value();
    const bool table = o_.listStyle == ListStyle::Table;
    // Names and JSON are meant to be read by other programs, so with those styles the archive
    // comment goes to standard error and standard output holds nothing but entries.
    if (!a.comment().empty() && o_.verbosity != Verbosity::Quiet)
        (table ? std::cout : std::cerr) << safeText(a.comment()) << "\n\n";
    const bool volumes = isMultiVolume(o_.archive);
    if (table)
        std::cout << (volumes
                          ? "      Size     Packed Ratio Date             Volume          Name\n"
                          : "      Size     Packed Ratio Date             Name\n");
    ACEEntryInfo info{};
    int32_t code;
    uint64_t count = 0, total = 0, packed = 0;
    std::string row;
    while ((code = ACEReadEntryEx(a.handle(), &info)) == ACE_OK) {
        if (stopSignal()) break;
        const std::string_view name = info.Name ? info.Name : "";
        // take() needs a std::string, so without any selection the left side spares building one
        // for each entry of a long listing.
        if (selection_.selectsAll() || selection_.take(std::string(name))) {
            ++count;
            total += info.UnpackedSize;
            packed += info.PackedSize;
            if (o_.listStyle == ListStyle::Json) {
                listJson(info);
            } else {
                row.clear();
                if (o_.listStyle == ListStyle::Table) {
                    appendNumber(row, info.UnpackedSize, 10);
                    row += ' ';
                    appendNumber(row, info.PackedSize, 10);
                    row += ' ';
                    appendRatio(row, info.PackedSize, info.UnpackedSize);
                    row += ' ';
                    appendDate(row, info.FileTime);
                    row += ' ';
                    if (volumes) {
                        // The column is measured from `at`, since the columns before it can be
                        // wider than usual. A volume name of 7 characters gets 8 spaces, plus the
                        // one that separates it from the entry's name.
                        const std::size_t at = row.size();
                        appendNameText(row,
                                       std::filesystem::path(info.VolumeName ? info.VolumeName : "")
                                           .filename()
                                           .string());
                        if (row.size() - at < 15) row.append(15 - (row.size() - at), ' ');
                        row += ' ';
                    }
                    if (info.Flags & ACE_ENTRY_ENCRYPTED) row += '*';
                }
                appendNameText(row, name);
                row += '\n';
                if (o_.listStyle == ListStyle::Table && info.Comment && info.Comment[0])
                    row += "           " + safeText(info.Comment) + "\n";
                writeText(stdout, row);
            }
        }
        // Runs for entries left out of the listing too: each header read is followed by one
        // processing call, which takes the archive past the entry's data to the next header.
        ACEProcessFile(a.handle(), ACE_OP_SKIP, nullptr);
    }
    std::fflush(stdout);
    if (table) {
        char sums[48];
        std::snprintf(sums, sizeof sums, "%10llu %10llu ", static_cast<unsigned long long>(total),
                      static_cast<unsigned long long>(packed));
        // The total ratio comes from the summed sizes, not from the average of the lines: 10 of
        // 100 bytes and 90 of 100 bytes give 50%, and an empty selection gives 0%.
        writeText(stdout, sums + ratio(packed, total) + "  " + entries(count) + "\n");
    }
    std::cout.flush();
    // A write error stays recorded in the stream, so this one check at the end also notices a row
    // that failed earlier, for example on a full disk.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) || !std::cout) {
        std::cerr << "vekunace: cannot write the listing: " << std::strerror(errno) << "\n";
        status_.note(kExitWrite);
    }
    return finish(code, a.handle());
}

// Writes one object per line. "path" is null when the library gives no name to extract to,
// "unsafe" is null when the name has no problem, and "comment" appears only when there is one. The
// checksum is a string of eight hex digits, so 0xab becomes "000000ab".
void Runner::listJson(const ACEEntryInfo& info) {
    const std::string name = info.Name ? info.Name : "";
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08x", info.Crc32);
    std::string line =
        "{\"name\":\"" + jsonText(name) + "\",\"size\":" + std::to_string(info.UnpackedSize) +
        ",\"packed\":" + std::to_string(info.PackedSize) + ",\"mtime\":\"" +
        isoTime(info.ModificationTime) + "\",\"attributes\":" + std::to_string(info.Attributes) +
        ",\"directory\":" + ((info.Flags & ACE_ENTRY_DIRECTORY) ? "true" : "false") +
        ",\"encrypted\":" + ((info.Flags & ACE_ENTRY_ENCRYPTED) ? "true" : "false") +
        ",\"solid\":" + ((info.Flags & ACE_ENTRY_SOLID) ? "true" : "false") + ",\"crc32\":\"" +
        crc + "\",\"volume\":" + std::to_string(info.Volume) + ",\"path\":" +
        (info.ExtractName ? "\"" + jsonText(info.ExtractName) + "\"" : std::string("null")) +
        ",\"unsafe\":" +
        (info.NameProblem ? "\"" + jsonText(info.NameProblem) + "\"" : std::string("null"));
    if (info.Comment && info.Comment[0]) line += ",\"comment\":\"" + jsonText(info.Comment) + "\"";
    line += "}\n";
    writeText(stdout, line);
}

// ---------------------------------------------------------------------------
// The end of a run: what stopped it, the names that matched nothing, the
// summary line.

int Runner::finish(int32_t code, ACEHandle handle) {
    // The progress line has to be gone before messages are printed. The order of the checks
    // matters: a signal or a closed pipe returns early, because names not yet met in a walk cut
    // short would wrongly be reported as missing.
    progress_.end();
    if (const int sig = stopSignal()) {
        std::cerr << "vekunace: interrupted by " << signalName(sig) << " after " << entries(done_)
                  << " done";
        if (failed_) std::cerr << ", " << failed_ << " failed";
        std::cerr << "; nothing of the entry in progress is left\n";
        status_.note(kExitSignal + sig);
        return status_.value();
    }
    if (pipeClosed_) {
        // Nobody reads the output any more, so no message is printed and only the exit status
        // tells, in the same form as for a signal.
        status_.note(kExitSignal + SIGPIPE);
        return status_.value();
    }
    if (code != ACE_END_ARCHIVE && code != ACE_OK) {
        // After volume() gave up, the library may report just a stop; the missing volume is the
        // result worth showing and noting. An ACE_OK here means that the loop was left early,
        // which is not an error of the archive.
        if (code == ACE_STOP && volumeMissing_) code = ACE_ERR_VOLUME;
        const std::string reason = handle ? lastErrorText(handle) : "";
        std::cerr << "vekunace: " << nameText(o_.archive) << ": "
                  << failureText(code, reason, false) << "\n";
        status_.noteResult(code);
    }
    for (const std::string& name : selection_.unmatched()) {
        std::cerr << "vekunace: " << nameText(name) << ": no such entry in the archive";
        // A folder meant as the destination needs its trailing slash.
        if ((o_.command == 'x' || o_.command == 'e') && o_.dest.empty() && name == o_.names.front())
            std::cerr << " (a destination folder is written " << nameText(name)
                      << "/ or given with -o)";
        std::cerr << "\n";
        status_.note(kExitEntries);
    }
    if (o_.command != 'l' && o_.command != 'p' && o_.verbosity != Verbosity::Quiet) {
        std::cerr << entries(selected_) << ", " << failed_ << " failed";
        if (kept_) std::cerr << ", " << kept_ << " kept as they were";
        std::cerr << "\n";
    }
    return status_.value();
}

// ---------------------------------------------------------------------------
// Test, extract, print, convert: one entry after the other.

int32_t Runner::attempt(ACEHandle h, int32_t op) {
    reason_.clear();
    switch (o_.command) {
    case 't': return ACEProcessFile(h, ACE_OP_TEST, nullptr);
    case 'x': return ACEProcessFileEx(h, op, dest_.c_str(), extractFlags());
    case 'e': return ACEProcessFileEx(h, op, dest_.c_str(), extractFlags() | ACE_EXTRACT_FLAT);
    case 'p': return printEntry(h);
    default: return ACE_ERR_PARAM;
    }
}

int Runner::walk() {
    OpenArchive a;
    if (!openMain(a, ACE_OPEN_EXTRACT)) return status_.value();
    const ACEHandle h = a.handle();
    currentHandle_ = h;
    if ((o_.command == 'x' || o_.command == 'e') && !makeDestination()) return status_.value();
    if (!password_.empty()) ACESetPassword(h, password_.c_str());
    printComment(a.comment(), o_.command == 'p');
    progress_.begin(o_.verbosity != Verbosity::Quiet);
    CountStop stopCounting;
    std::thread counter;
    // The counter thread uses stopCounting and this object by reference, so it must be joined
    // before walk() returns. Nothing between here and the join returns.
    if (progress_.enabled() && !o_.plainCalls)
        counter = std::thread([&] { countTotals(stopCounting); });

    ACEEntryInfo info{};
    int32_t code;
    std::size_t index = 0;
    // passwordGeneration_ goes up whenever the password changes. Comparing it with this value
    // shows whether the handle still has an older password, without comparing the passwords
    // themselves.
    unsigned handleGeneration = passwordGeneration_;  // of the password set on `h`
    while ((code = ACEReadEntryEx(h, &info)) == ACE_OK) {
        if (stopSignal()) break;
        const EntryRecord e = recordOf(info, index++);
        if (index == 1 && !firstVolumeOf(o_.archive).empty()) {
            // A walk begun at a later volume: the first entry's start, and
            // in a solid archive everything, is in the volumes before.
            const std::string first = firstVolumeOf(o_.archive);
            progress_.clear();
            std::cerr << "vekunace: " << nameText(o_.archive) << ": start from the first volume"
                      << (first.empty() ? "" : " (" + nameText(first) + ")") << "\n";
            status_.note(kExitVolume);
            // In a solid archive the walk ends here, and ACE_END_ARCHIVE keeps finish() from
            // adding a second error message. Otherwise only a first entry that began in an earlier
            // volume is skipped, and the walk goes on with the next.
            if (e.flags & ACE_ENTRY_SOLID) {
                code = ACE_END_ARCHIVE;
                break;
            }
            if (e.flags & ACE_ENTRY_CONTINUED_FROM) {
                ACEProcessFile(h, ACE_OP_SKIP, nullptr);
                continue;
            }
        }
        const bool directory = e.flags & ACE_ENTRY_DIRECTORY;
        if ((!selection_.selectsAll() && !selection_.take(e.name)) ||
            (directory && (o_.command == 'e' || o_.command == 'p'))) {
            ACEProcessFile(h, ACE_OP_SKIP, nullptr);
            continue;
        }
        ++selected_;
        // Asked anew for each entry, because an answer of "A" to an overwrite question changes it
        // for the entries that follow.
        const int32_t op = opFor();
        auto again = [&](int32_t retryOp, const std::string* password) {
            if (password) ACESetPassword(h, password->c_str());
            handleGeneration = passwordGeneration_;
            return attempt(h, retryOp);
        };
        // When the prompt ended after a wrong answer, settle() emptied password_. The handle must
        // lose the wrong password too, or later encrypted entries would be decoded with it.
        if (handleGeneration != passwordGeneration_) {  // a password dropped
            ACESetPassword(h, password_.c_str());
            handleGeneration = passwordGeneration_;
        }
        settle(e, attempt(h, op), passwordGeneration_, again);
        progress_.entryDone();
        progress_.tick();
        if (pipeClosed_ || stopSignal() || writeFailed_) break;
    }
    // The stop is set before the join, or the walk would wait until the whole archive is counted.
    // The join comes before finish(), so totals cannot reach the progress line after it has ended.
    stopCounting.set();
    if (counter.joinable()) counter.join();
    // countFailure() has already reported the write error, so finish() should not describe it
    // again as a failure of the archive.
    if (writeFailed_) code = ACE_END_ARCHIVE;
    return finish(code, h);
}

int32_t Runner::opFor() const {
    // Without Always, the library is told not to replace; an existing file then comes back as
    // ACE_ERR_EXISTS and onExists() decides.
    if (o_.command == 't') return ACE_OP_TEST;
    return overwrite_.load() == Overwrite::Always ? ACE_OP_EXTRACT_REPLACE : ACE_OP_EXTRACT;
}

void Runner::countTotals(CountStop& stop) {
    // Short runs end before the totals would be of use; counting alongside
    // the walk costs the walk some speed (the library's calls share a lock),
    // so it begins only once the run has taken half a second.
    if (stop.waitFor(std::chrono::milliseconds(500))) return;
    // This thread has its own Selection and its own handle: take() on the shared selection, or
    // reading on the walk's handle, would disturb the walk.
    Selection selection(o_.names, o_.excludes, !o_.namesFromTop);
    ArchiveOpenRecord rec{};
    rec.ArchiveName = o_.archive.c_str();
    rec.OpenMode = ACE_OPEN_LIST;
    const ACEHandle h = ACEOpenArchive(&rec);
    // An archive that cannot be opened here just leaves the progress line without totals.
    if (rec.OpenResult != ACE_OK) return;
    ACEEntryInfo info{};
    uint64_t n = 0, bytes = 0;
    while (!stop && ACEReadEntryEx(h, &info) == ACE_OK) {
        const bool directory = info.Flags & ACE_ENTRY_DIRECTORY;
        // The same filter as in walk(), so that the totals count the entries the walk works on:
        // with e and p, folders are left out of both.
        if ((selection.selectsAll() || selection.take(info.Name)) &&
            !(directory && (o_.command == 'e' || o_.command == 'p'))) {
            ++n;
            bytes += info.UnpackedSize;
        }
        ACEProcessFile(h, ACE_OP_SKIP, nullptr);
    }
    ACECloseArchive(h);
    // A count broken off by the stop is incomplete and is not passed on.
    if (!stop) progress_.setTotals(n, bytes);
}

// ---------------------------------------------------------------------------
// Passwords, overwrite answers, the report of one entry.

void Runner::settle(const EntryRecord& e, int32_t code, unsigned generation,
                    const std::function<int32_t(int32_t, const std::string*)>& again) {
    const std::string name = nameText(e.name);
    // Read again here because an answer to an earlier entry may have changed it since this entry
    // was decoded; a retry then uses the newer choice.
    int32_t op = opFor();
    const bool encrypted = e.flags & ACE_ENTRY_ENCRYPTED;
    // Decoded (on another thread) with the wrong answer given before the
    // end of input: left out with the rest.
    if (code == ACE_ERR_CRC && encrypted && passwordEof_ && generation == droppedGeneration_)
        code = ACE_ERR_PASSWORD_NEEDED;
    // A password, when one is needed: the one typed meanwhile, else asked
    // for on a terminal, three tries when the typed one was wrong. End of
    // input stops the asking for the whole run, and so does a wrong password
    // in a solid archive, whose entries are decoded once.
    for (int asked = 0;
         code == ACE_ERR_PASSWORD_NEEDED || (code == ACE_ERR_CRC && encrypted && asked > 0);) {
        if (stopSignal()) break;
        // Suppose the entry was decoded under generation 1 and a password typed for another entry
        // made it 2: the new one is tried without a prompt. If that gives a CRC error while
        // nothing was asked for this entry, the loop ends and the error is reported.
        if (generation != passwordGeneration_ && !password_.empty()) {
            generation = passwordGeneration_;
            code = again(op, &password_);
            continue;
        }
        // `asked` counts for this entry only. After three wrong answers the last password stays in
        // use, and the CRC error is reported below as a failure.
        if (!interactive() || passwordEof_ || asked >= 3) break;
        progress_.clear();
        if (code == ACE_ERR_CRC && (e.flags & ACE_ENTRY_SOLID)) {
            std::cerr << name << ": wrong password\n"
                      << "vekunace: a solid archive cannot try another password: give the right "
                         "one from its first encrypted entry on (-p, --password-file or "
                         "VEKUNACE_PASSWORD)\n";
            passwordEof_ = true;  // nothing more is asked
            countFailure(e, code, false);
            return;
        }
        if (code == ACE_ERR_CRC) std::cerr << name << ": wrong password\n";
        std::string typed;
        if (!askPassword("Password for " + name + ": ", typed) || stopSignal()) {
            passwordEof_ = true;
            if (stopSignal()) break;
            std::cerr << "vekunace: no password given; encrypted entries are left out\n";
            if (code == ACE_ERR_CRC) {
                // The last answer was wrong: no later entry is tried with it.
                wipe(password_);
                // Results decoded with this password may still arrive from other threads. Its
                // generation is kept so that the check at the top can treat their CRC errors as a
                // missing password, not as damaged data.
                droppedGeneration_ = generation;
                ++passwordGeneration_;
                code = ACE_ERR_PASSWORD_NEEDED;
            }
            break;
        }
        ++asked;
        wipe(password_);
        password_ = typed;
        wipe(typed);
        // The generation is raised before again() runs, because again() records the current value
        // as the one its handle now has.
        generation = ++passwordGeneration_;
        code = again(op, &password_);
    }
    // Comes after the password loop, since a retry with the right password can be what first meets
    // the existing file. The code returned here is judged below like that of a first attempt.
    if (code == ACE_ERR_EXISTS) code = onExists(name, again);
    if (code == ACE_STOP && stopSignal()) return;  // the summary tells
    if (code == ACE_OK) {
        ++done_;
        // Each entry's line only with -v; the progress line tells the rest.
        if (o_.verbosity != Verbosity::Verbose || o_.command == 'p') return;
        progress_.clear();
        const char* verb = o_.command == 't'   ? "tested   "
                           : o_.command == 'c' ? "converted "
                                               : "extracted ";
        std::cout << verb << name << "  (" << e.size << (e.size == 1 ? " byte)\n" : " bytes)\n");
        return;
    }
    if (code == kKept) {
        ++kept_;
        if (o_.verbosity == Verbosity::Quiet) return;
        progress_.clear();
        std::cout << "kept     " << name << " (exists)\n";
        return;
    }
    // The reader of the pipe has gone: the entry counts neither as done nor as failed, and
    // finish() sets the exit status.
    if (code == ACE_STOP && pipeClosed_) return;
    // After end of input at the password prompt, one message said it all.
    countFailure(e, code, !(code == ACE_ERR_PASSWORD_NEEDED && passwordEof_));
}

// The count and the status are kept even with `report` false, which only holds back the message
// when the cause was already told.
void Runner::countFailure(const EntryRecord& e, int32_t code, bool report) {
    ++failed_;
    status_.noteResult(code);
    // c and p put all entries into one output, so after a failed write the next ones would fail as
    // well and walk() stops. With x and e another file may still succeed.
    if (code == ACE_ERR_WRITE && (o_.command == 'c' || o_.command == 'p')) writeFailed_ = true;
    if (!report) return;
    const std::string name = nameText(e.name);
    progress_.clear();
    std::string reason = reason_;
    // The most specific text wins: one noted by this program, then the problem with the name, then
    // the library's last error. That last one is asked for only with file errors, where the
    // system's reason helps.
    if (reason.empty() && code == ACE_ERR_UNSAFE_NAME) reason = e.nameProblem;
    if (reason.empty() && currentHandle_ &&
        (code == ACE_ERR_WRITE || code == ACE_ERR_CREATE || code == ACE_ERR_READ ||
         code == ACE_ERR_OPEN))
        reason = lastErrorText(currentHandle_);
    std::cerr << name << ": " << failureText(code, reason, true) << "\n";
}

// Never gives kKept, which counts as kept and not as a failure. Ask without a terminal gives
// ACE_ERR_EXISTS, which does count as failed, because nobody chose to keep the file.
int32_t Runner::onExists(const std::string& name,
                         const std::function<int32_t(int32_t, const std::string*)>& again) {
    const Overwrite mode = overwrite_.load();
    if (mode == Overwrite::Always) return again(ACE_OP_EXTRACT_REPLACE, nullptr);
    if (mode == Overwrite::Ask) {
        if (!interactive()) return ACE_ERR_EXISTS;  // reported, and counts as failed
        progress_.clear();
        for (;;) {
            std::string a;
            if (!askLine(name + " exists. Overwrite? [y]es, [n]o, [A]ll, [N]one: ", a) ||
                stopSignal()) {
                // End of input or a signal is taken as "none": nothing is replaced without a yes,
                // and later entries do not ask again.
                overwrite_ = Overwrite::Never;
                break;
            }
            if (a == "y" || a == "Y") return again(ACE_OP_EXTRACT_REPLACE, nullptr);
            // Case matters here: "A" and "N" settle all later entries, "n" just this one, and a
            // small "a" is not accepted and asks again.
            if (a == "A") {
                overwrite_ = Overwrite::Always;
                return again(ACE_OP_EXTRACT_REPLACE, nullptr);
            }
            if (a == "N") overwrite_ = Overwrite::Never;
            if (a == "n" || a == "N") break;
            std::cerr << "Please answer y, n, A or N.\n";
        }
    }
    return kKept;
}

// ---------------------------------------------------------------------------
// The data of an entry to a descriptor or into the conversion's spool.

uint32_t Runner::extractFlags() const { return o_.plainCalls ? ACE_EXTRACT_PLAIN_CALLS : 0; }

// Receives the entry's data piece by piece; 1 asks for more, 0 stops the library. The library
// learns nothing about why, so the cause is left in pipeClosed_ or sinkErrno_.
int32_t Runner::sinkToFd(void* user, const void* data, size_t size) {
    auto* self = static_cast<Runner*>(user);
    self->progress_.addBytes(size);
    self->progress_.tick();
    if (stopSignal()) return 0;
    int error = 0;
    if (writeAll(self->sinkFd_, data, size, error)) return 1;
    // A reader that closes early, as "head" does, is not a write error: sinkErrno_ stays 0, so
    // printEntry() keeps the library's code.
    if (error == EPIPE && self->sinkFd_ == STDOUT_FILENO) self->pipeClosed_ = true;
    else self->sinkErrno_ = error;
    return 0;
}

// p: the entry's bytes to standard output.
int32_t Runner::printEntry(ACEHandle h) {
    sinkFd_ = STDOUT_FILENO;
    sinkErrno_ = 0;
    sinking_ = true;
    // The data goes to the descriptor directly, past the buffer of stdout. Text still waiting
    // there must go out first, or it would appear after the entry's bytes.
    std::fflush(stdout);
    int32_t code = ACEExtractToSink(h, sinkToFd, this);
    sinking_ = false;
    // The library sees only that the sink said stop. The real cause replaces its code, and reason_
    // carries the system's text to countFailure().
    if (code != ACE_OK && sinkErrno_) {
        code = ACE_ERR_WRITE;
        reason_ = std::strerror(sinkErrno_);
    }
    return code;
}

int runCommand(Options& o) {
    // The exit status is computed before the Runner is destroyed; its destructor then removes the
    // volume links and overwrites the passwords, whichever way the command ended.
    Runner runner(o);
    return runner.run();
}

}  // namespace vekunace
