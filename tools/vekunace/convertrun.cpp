// convertrun.cpp - c: the entries of an archive into a tar, zip or 7z file.
//
// The output is written into a temporary file beside OUTPUT that replaces
// it only when the conversion is complete: a conversion that fails or is
// interrupted leaves an existing OUTPUT as it was. Entries are streamed into
// the output as they are decoded (their size is known from the header), so
// an entry whose data then fails makes the whole conversion fail. Encrypted
// entries are held until their CRC matched, so that a wrong password can be
// typed again; they are written only with --decrypt, or encrypted again
// with --encrypt.
#include <cerrno>
#include <cstring>
#include <ctime>
#include <iostream>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "console.h"
#include "convert.h"
#include "messages.h"
#include "names.h"
#include "runner.h"
#include "signals.h"
#include "terminal.h"

namespace vekunace {

namespace {

const char kFormats[] = "tar, tar.gz, tar.xz, tar.zst, zip or 7z";

// Device and inode together identify a file, so a link to the archive, or standard output
// redirected onto it, compares equal although the paths differ.
bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

// Usage, format and an existing destination are settled first. The output file is created only
// once the archive is open and a password for encrypting is known, so the returns before that
// leave nothing behind. After the walk the output is either closed and committed, or abandoned and
// discarded.
int Runner::convert() {
    const bool toStdout = o_.dest == "-";
    const Format format = o_.format.empty() ? formatOfPath(o_.dest) : formatNamed(o_.format);
    const std::string outName = toStdout ? "standard output" : nameText(o_.dest);
    format_ = format;
    outName_ = outName;
    if (format == Format::None) {
        if (!o_.format.empty())
            std::cerr << "vekunace: unknown format " << nameText(o_.format) << " (use " << kFormats
                      << ")\n";
        else if (toStdout)
            std::cerr << "vekunace: standard output needs --format (" << kFormats << ")\n";
        else
            std::cerr << "vekunace: " << outName
                      << ": unknown output format (use .tar, .tar.gz, .tar.xz, .tar.zst, .zip or "
                         ".7z)\n";
        return kExitUsage;
    }
    if (o_.encrypt && format != Format::Zip) {
        std::cerr << "vekunace: --encrypt writes zip output only\n";
        return kExitUsage;
    }
    struct stat in {
    }, out{};
    const bool outExists =
        toStdout ? ::fstat(STDOUT_FILENO, &out) == 0 : ::stat(o_.dest.c_str(), &out) == 0;
    if (outExists && ::stat(o_.archive.c_str(), &in) == 0 && sameFile(in, out)) {
        std::cerr << "vekunace: " << outName << " is the archive being converted\n";
        return kExitUsage;
    }
    if (toStdout && stdoutIsTerminal()) {
        std::cerr << "vekunace: standard output is a terminal: redirect it, or name an output "
                     "file\n";
        return kExitUsage;
    }
    if (!toStdout && outExists) {
        if (S_ISDIR(out.st_mode)) {
            std::cerr << "vekunace: " << outName << " is a folder\n";
            return kExitUsage;
        }
        Overwrite mode = overwrite_.load();
        if (mode == Overwrite::Ask) {
            if (!interactive()) {
                std::cerr << "vekunace: " << outName << " exists (-y replaces it, -n keeps it)\n";
                return kExitEntries;
            }
            // Set before asking, so that a failed askLine or a stop signal leaves the loop with
            // the existing file kept.
            mode = Overwrite::Never;
            for (std::string a;;) {
                if (!askLine(outName + " exists. Overwrite? [y]es, [n]o: ", a) || stopSignal())
                    break;
                if (a == "y" || a == "Y") mode = Overwrite::Always;
                if (a == "y" || a == "Y" || a == "n" || a == "N") break;
                std::cerr << "Please answer y or n.\n";
            }
        }
        if (mode == Overwrite::Never) {
            if (o_.verbosity != Verbosity::Quiet)
                std::cout << "kept     " << outName << " (exists)\n";
            return kExitOk;
        }
    }

    OpenArchive a;
    if (!openMain(a, ACE_OPEN_EXTRACT)) return status_.value();
    const ACEHandle h = a.handle();
    currentHandle_ = h;
    if (o_.encrypt && password_.empty()) {
        std::string typed;
        if (!interactive() || !askPassword("Password for the encrypted output: ", typed) ||
            typed.empty()) {
            std::cerr << "vekunace: --encrypt needs a password (-p, --password-file or "
                         "VEKUNACE_PASSWORD)\n";
            return kExitPassword;
        }
        password_ = typed;
        ++passwordGeneration_;
    }
    if (!password_.empty()) ACESetPassword(h, password_.c_str());

    OutputFile file;
    std::string error;
    if (!toStdout && !file.create(o_.dest, error)) {
        std::cerr << "vekunace: cannot write " << outName << ": " << error << "\n";
        return kExitWrite;
    }
    const unsigned threads = o_.jobs ? o_.jobs : processorCount();
    // The password goes to the output only with --encrypt; one given merely to read the archive
    // leaves the output unencrypted.
    if (!output_.open(format, toStdout ? STDOUT_FILENO : file.fd(), o_.encrypt ? password_ : "",
                      threads, error)) {
        std::cerr << "vekunace: cannot write " << outName << ": " << error << "\n";
        return kExitWrite;
    }
    const std::string comment = a.comment();
    if (!comment.empty()) {
        printComment(comment, toStdout);
        if (!o_.commentFile.empty()) {
            // The spool is shared with the entries convertEntry holds back, so it is emptied
            // before the comment goes in and again afterwards.
            spool_.reset();
            if (!spool_.append(comment.data(), comment.size()) ||
                !output_.addFile(o_.commentFile, static_cast<std::int64_t>(std::time(nullptr)), 0,
                                 spool_, error)) {
                std::cerr << "vekunace: cannot write " << outName << ": " << error << "\n";
                return kExitWrite;
            }
            spool_.reset();
        } else {
            std::cerr << "vekunace: the archive comment is not carried into " << outName
                      << " (--comment-file NAME writes it as an entry)\n";
        }
    }

    progress_.begin(o_.verbosity != Verbosity::Quiet);
    CountStop stopCounting;
    std::thread counter;
    // The totals are counted on a second thread while the conversion runs. It uses stopCounting by
    // reference, so it has to be joined before this function returns; setting the flag before the
    // join keeps the wait from lasting for a full count.
    if (progress_.enabled()) counter = std::thread([&] { countTotals(stopCounting); });
    int32_t code = o_.jobs != 1 && !o_.plainCalls ? walkParallel() : kNotParallel;
    if (code == kNotParallel) code = convertInOrder(h);
    stopCounting.set();
    if (counter.joinable()) counter.join();
    if (convertFailed_ || writeFailed_) code = ACE_END_ARCHIVE;  // reported with the entry
    // A run that did nothing and failed something is not complete: done_ 0 with failed_ 3 writes
    // no output, while an archive without entries, 0 and 0, still does. With done_ 5 and failed_ 1
    // it depends on whether convertFailed_ was set.
    const bool complete = !convertFailed_ && !writeFailed_ && !stopSignal() &&
                          code == ACE_END_ARCHIVE && !(done_ == 0 && failed_ > 0);
    // Closing comes first because it can still write to the file and can fail; only then may the
    // file take the destination's place. Whichever step fails leaves its reason in error for the
    // message below.
    if (complete && output_.close(error) && (toStdout || file.commit(error)))
        return finish(code, h);
    if (complete) {
        progress_.clear();
        std::cerr << "vekunace: " << outName << ": " << error << "\n";
        status_.note(kExitWrite);
    }
    output_.abandon();
    file.discard();
    if (!toStdout && !stopSignal()) {
        progress_.clear();
        std::cerr << "vekunace: " << outName << " not written"
                  << (outExists ? "; the existing file is kept as it was" : "") << "\n";
    }
    return finish(code, h);
}

// One entry after the other on the main thread's handle.
int32_t Runner::convertInOrder(ACEHandle h) {
    ACEEntryInfo info{};
    int32_t code;
    std::size_t index = 0;
    while ((code = ACEReadEntryEx(h, &info)) == ACE_OK) {
        if (stopSignal()) break;
        const EntryRecord e = recordOf(info, index++);
        if (!selection_.selectsAll() && !selection_.take(e.name)) {
            ACEProcessFile(h, ACE_OP_SKIP, nullptr);
            continue;
        }
        ++selected_;
        // The name x writes, or the reason x refuses it.
        entryName_ = info.ExtractName ? info.ExtractName : "";
        // A null ExtractName means a refused name, and nameProblem_ takes the library's reason, or
        // "refused" when that is null. An empty ExtractName is no refusal: both strings stay
        // empty, which convertWithoutData takes as success with nothing to write.
        nameProblem_ = info.ExtractName ? "" : info.NameProblem ? info.NameProblem : "refused";
        if (!convertAdmits(e, info.Comment && info.Comment[0])) {
            ACEProcessFile(h, ACE_OP_SKIP, nullptr);
            continue;
        }
        // Lets settle extract the entry again, with another password when one is passed. This
        // works because convertEntry keeps encrypted data in the spool until extraction has
        // succeeded.
        auto again = [&](int32_t, const std::string* password) {
            if (password) ACESetPassword(h, password->c_str());
            return convertEntry(h, e);
        };
        const std::uint64_t failedBefore = failed_;
        settle(e, convertEntry(h, e), passwordGeneration_, again);
        progress_.entryDone();
        progress_.tick();
        if (convertStops(failedBefore)) break;
    }
    return code;
}

// False tells the caller to skip the entry. The refusal counts as a failed entry and notes
// kExitEntries, but convertInOrder then goes on without calling convertStops, so the other entries
// are still converted.
bool Runner::convertAdmits(const EntryRecord& e, bool commented) {
    if (commented) {
        progress_.clear();
        std::cerr << nameText(e.name) << ": the entry's comment is not carried into " << outName_
                  << "\n";
    }
    if (!(e.flags & ACE_ENTRY_ENCRYPTED) || o_.decrypt || o_.encrypt) return true;
    // Not written in clear unless asked to.
    ++failed_;
    status_.note(kExitEntries);
    progress_.clear();
    std::cerr << nameText(e.name) << ": encrypted: --decrypt writes it unencrypted"
              << (format_ == Format::Zip ? ", --encrypt into an encrypted zip" : "") << "\n";
    return false;
}

// Takes the value failed_ had before the entry. If it went from 2 to 3 and lastConvert_ is
// ACE_ERR_UNSAFE_NAME, the walk may go on; with another code convertFailed_ is set, the walk ends
// and convert() discards the output.
bool Runner::convertStops(std::uint64_t failedBefore) {
    // A name refused leaves the entry out; failed data fails the output.
    if (failed_ != failedBefore && lastConvert_ != ACE_ERR_UNSAFE_NAME) convertFailed_ = true;
    return convertFailed_ || pipeClosed_ || stopSignal() || writeFailed_;
}

// Settles entries that need no decoding; for the others it returns kHasData and leaves
// lastConvert_ alone. The refused name must be tested first: convertInOrder leaves entryName_
// empty for it too, and it would otherwise pass for the folder converted into.
int32_t Runner::convertWithoutData(const EntryRecord& e) {
    if (!nameProblem_.empty()) {
        reason_ = nameProblem_;
        return lastConvert_ = ACE_ERR_UNSAFE_NAME;
    }
    if (entryName_.empty()) return lastConvert_ = ACE_OK;  // the folder converted into
    if (!(e.flags & ACE_ENTRY_DIRECTORY)) return kHasData;
    std::string error;
    if (!output_.addDirectory(entryName_, e.mtime, e.attributes, error)) {
        reason_ = error;
        return lastConvert_ = ACE_ERR_WRITE;
    }
    return lastConvert_ = ACE_OK;
}

int32_t Runner::convertSpooled(const EntryRecord& e, Spool& data) {
    std::string error;
    if (output_.addFile(entryName_, e.mtime, e.attributes, data, error))
        return lastConvert_ = ACE_OK;
    reason_ = error;
    return lastConvert_ = ACE_ERR_WRITE;
}

// The entry into the output: folders as they are, files streamed, encrypted
// files once verified.
int32_t Runner::convertEntry(ACEHandle h, const EntryRecord& e) {
    if (const int32_t c = convertWithoutData(e); c != kHasData) return c;
    const std::string& relative = entryName_;
    std::string error;
    const bool held = e.flags & ACE_ENTRY_ENCRYPTED;
    spool_.reset();
    // This pointer chooses the path in sinkToOutput: when set, decoded blocks go straight into the
    // output; when null, they collect in spool_. The fields below are cleared before the
    // extraction because the sink changes them during the call.
    stream_ = held ? nullptr : &e;
    streamName_ = relative;
    streamStarted_ = false;
    convertError_.clear();
    sinkErrno_ = 0;
    sinking_ = true;
    int32_t code = ACEExtractToSink(h, sinkToOutput, this);
    sinking_ = false;
    stream_ = nullptr;
    if (code == ACE_OK && held) {
        // Reached only after a successful extraction, so a wrong password has put nothing into the
        // output and the entry can be tried again.
        if (!output_.addFile(relative, e.mtime, e.attributes, spool_, error)) convertError_ = error;
    } else if (code == ACE_OK) {
        // An empty file never reached the sink.
        if (streamStarted_ || output_.beginFile(relative, e.mtime, e.attributes, e.size, error))
            output_.endFile(error);
        convertError_ = error;
    }
    spool_.reset();
    // A failure on the output side takes precedence over the library's code, which cannot name its
    // cause. A stop signal in the sink sets neither field, so the library's code is passed on
    // then.
    if (!convertError_.empty() || sinkErrno_) {
        reason_ = convertError_.empty() ? std::strerror(sinkErrno_) : convertError_;
        return lastConvert_ = ACE_ERR_WRITE;
    }
    return lastConvert_ = code;
}

// Callback of ACEExtractToSink, with the Runner as user: 1 accepts the block, 0 stops the
// extraction. Except for a stop signal, the cause of a 0 is left in convertError_ or sinkErrno_
// for convertEntry.
int32_t Runner::sinkToOutput(void* user, const void* data, size_t size) {
    auto* self = static_cast<Runner*>(user);
    self->progress_.addBytes(size);
    self->progress_.tick();
    if (stopSignal()) return 0;
    if (const EntryRecord* e = self->stream_) {
        // The output entry begins with the first block, so a file that fails before yielding data
        // adds none. Its size is announced from the header, ahead of the data.
        if (!self->streamStarted_) {
            if (!self->output_.beginFile(self->streamName_, e->mtime, e->attributes, e->size,
                                         self->convertError_))
                return 0;
            self->streamStarted_ = true;
        }
        if (self->output_.write(data, size)) return 1;
        self->convertError_ = self->output_.errorText();
        return 0;
    }
    if (self->spool_.append(data, size)) return 1;
    // convertEntry recognises this failure by a nonzero value, so ENOSPC stands in when errno was
    // not set.
    self->sinkErrno_ = errno ? errno : ENOSPC;
    return 0;
}

}  // namespace vekunace
