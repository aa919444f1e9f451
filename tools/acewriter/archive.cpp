// archive.cpp - entries to packed data to volumes, one entry at a time.
//
// write() and build() code every entry in order and write it out as it is
// coded: the header goes ahead with its sizes and CRC still open and is
// filled in once the data is out; a volume that fills up ends the entry's
// piece there and the next volume goes on with it. An entry that packing
// would not make smaller is cut off again and stored. A solid archive
// keeps one window from entry to entry.
#include "acewriter/acewriter.h"

#include "acewriter/bit_writer.h"
#include "acewriter/coder.h"
#include "acewriter/comment.h"
#include "acewriter/faults.h"
#include "acewriter/headers.h"
#include "acewriter/lz77_encoder.h"
#include "acewriter/volumes.h"
#include "acewriter/window.h"
#include "alphabet.h"
#include "codec.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <tuple>

#include <sys/stat.h>

namespace acewriter {

// Turns the entries collected by Archive into one or more volumes; build() and write() differ only
// in the Output they give to Writer. For each entry, writeEntry() prepares the header and the
// window, then code() pulls chunks from Source through a coder, emit() passes them through the
// cipher, and data() spreads them over volumes. endPiece() finally patches the header that
// startPiece() wrote ahead. These steps share Writer's per-entry members, so header_ and fault_
// must be set before code() runs, and code() resets the counters, CRCs and cipher before its first
// piece.
const char* const kModeNames[kModeCount] = {"lz77",    "delta",    "exe",      "sound8",
                                            "sound16", "sound32a", "sound32b", "pic"};

// The bytes come either from data or from the file at path; addFileFrom() leaves data empty. In
// both cases size is fixed when the entry is added.
struct Archive::Entry {
    std::string name;
    bool directory = false;
    std::vector<std::uint8_t> data;
    std::string path;        // read at write time when not empty
    std::uint64_t size = 0;  // of data, or of the file when it was added
    EntryOptions options;
};

namespace {

// Largest size a 32-bit header holds, with room for the cipher's padding.
constexpr std::uint64_t kMaxNarrowSize = 0xFFFFFFFFu - 7;

// Entry names are stored '\' separated; only trusted names get here
// unchecked.
std::string checkedName(std::string_view name, bool raw) {
    std::string n(name);
    // A raw name skips the slash conversion as well as the checks.
    if (raw) return n;
    std::replace(n.begin(), n.end(), '/', '\\');
    while (!n.empty() && n.back() == '\\') n.pop_back();
    // Trailing separators are gone by now, so "docs/" passes as "docs", while "/" ends up here as
    // empty.
    if (n.empty()) throw Error("empty entry name");
    if (n.front() == '\\') throw Error("absolute entry name: " + n);
    if (n.find(':') != std::string::npos) throw Error("drive or stream in entry name: " + n);
    if (n.find('\0') != std::string::npos) throw Error("NUL in entry name");
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = n.find('\\', start);
        const std::string part =
            n.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Looks at each part between separators: "a//b" fails on its empty middle part, "a/../b"
        // on the "..", but "a..b" is a plain name and passes.
        if (part.empty() || part == "." || part == "..")
            throw Error("bad component in entry name: " + n);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return n;
}

std::uint8_t qualityOf(const EntryOptions& o) {
    if (o.method == Method::Stored) return 0;
    return o.level == Level::Fast ? 2 : 5;
}

std::uint8_t compTypeOf(Method m) {
    switch (m) {
    case Method::Stored: return 0;
    case Method::Lz77: return 1;
    case Method::Blocked: return 2;
    }
    return 0;
}

// An entry's plain bytes, a chunk at a time, from memory or from its file.
class Source {
public:
    explicit Source(const Archive::Entry& e) : e_(e) {}
    // Must be called before the first next(), since the constructor does not open the file.
    void rewind() {
        at_ = 0;
        if (e_.path.empty()) return;
        file_.close();
        // Closing a stream that is not open sets its fail bit, and an earlier pass leaves the
        // end-of-file state; both are dropped here before the file is opened.
        file_.clear();
        file_.open(e_.path, std::ios::binary);
        if (!file_) throw Error("cannot open " + e_.path + ": " + std::strerror(errno));
    }
    // The next bytes (none at the end).
    std::pair<const std::uint8_t*, std::size_t> next() {
        if (e_.path.empty()) {
            const std::size_t n = std::min(kChunk, e_.data.size() - at_);
            const std::uint8_t* p = e_.data.data() + at_;
            at_ += n;
            return {p, n};
        }
        buf_.resize(kChunk);
        file_.read(reinterpret_cast<char*>(buf_.data()), static_cast<std::streamsize>(kChunk));
        // A short last chunk also sets the fail bit, so only bad() counts as an error here.
        // gcount() gives the bytes that did arrive, and the call after that returns 0. The
        // returned pointer holds until the next call, which refills the same buffer.
        if (file_.bad()) throw Error("cannot read " + e_.path);
        return {buf_.data(), static_cast<std::size_t>(file_.gcount())};
    }

private:
    const Archive::Entry& e_;
    std::size_t at_ = 0;
    std::ifstream file_;
    std::vector<std::uint8_t> buf_;
};

class Writer {
public:
    Writer(const ArchiveOptions& options, const std::string& comment,
           const std::vector<Archive::Entry>& entries, Output& out,
           std::vector<EntryReport>& report)
        : options_(options), entries_(entries), out_(out), report_(report) {
        // The main header goes out before any entry is coded, so what it says about the entries is
        // gathered here from their names and options.
        main_.time = options.dosTime;
        if (options.host >= 0) {
            main_.host = static_cast<std::uint8_t>(options.host);
        } else {
            bool ascii = true;
            for (const auto& e : entries)
                for (unsigned char ch : e.name) ascii = ascii && ch < 0x80;
            main_.host = ascii ? 2 : 3;
        }
        if (options.solid) main_.flags |= unace::kMainSolid;
        if (options.locked) main_.flags |= unace::kMainLocked;
        if (!options.stub.empty()) main_.flags |= unace::kMainSfx;
        for (const auto& e : entries) {
            // Set from the requested method, so it stays set even if the entry is stored after
            // all.
            if (e.options.method == Method::Blocked && !e.directory)
                main_.flags |= unace::kMainV20Format;
            // The largest dictionary of any entry. A solid window keeps this much history, so that
            // after an entry with 15 bits a later one with 20 can still reach back 2^20 bytes.
            keepBits_ = std::max(keepBits_, e.options.dictBits);
        }
        if (!comment.empty()) firstComment_ = encodeComment(comment);
    }

    void run() {
        report_.clear();
        openVolume();
        for (const auto& e : entries_) {
            if (stopped_) break;
            writeEntry(e);
        }
    }

private:
    std::vector<std::uint8_t> mainHeader(unsigned k, bool multi) const {
        MainHeader m = main_;
        if (multi) m.flags |= unace::kMainMultiVolume;
        m.volume = static_cast<std::uint8_t>(k);
        // The archive comment goes into the first volume only.
        if (k == 0) m.comment = firstComment_;
        return serialize(m);
    }

    // Only a flag changes, so the new header has the length of the old one and can be patched in
    // place. In the first volume it starts behind the stub.
    void setMulti(bool multi) {
        if (multi == multi_) return;
        multi_ = multi;
        for (unsigned k = 0; k < out_.count(); ++k)
            out_.patch(k, k == 0 ? options_.stub.size() : 0, mainHeader(k, multi));
    }

    void openVolume() {
        const unsigned k = out_.count();
        // The volume number is one byte in the main header, so 0 to 255 is all it can tell apart.
        if (k >= 256) throw Error("more than 256 volumes");
        out_.open();
        if (k == 0) out_.write(options_.stub.data(), options_.stub.size());
        const std::vector<std::uint8_t> h = mainHeader(k, multi_);
        out_.write(h.data(), h.size());
        bodyStart_ = out_.size();
        // Opening the second volume is what makes the archive multi-volume. Both main headers have
        // been written without the flag by then, and setMulti() patches the two of them; later
        // volumes get the flag from the start.
        if (k == 1) setMulti(true);
    }

    std::uint64_t space() const {
        // Gives 0 instead of wrapping round when the volume is already over its limit. It also
        // gives 0 when there is no limit, so callers test volumeSize first.
        return options_.volumeSize > out_.size() ? options_.volumeSize - out_.size() : 0;
    }

    // --- pieces: a header written ahead, then the data ---------------------
    void startPiece(bool withData) {
        // A piece with data needs room for at least one byte after its header; otherwise a header
        // could end a volume with nothing behind it.
        const std::uint64_t need = serialize(header_).size() + (withData ? 1 : 0);
        if (options_.volumeSize && space() < need) {
            // Nothing but the main header is in this volume yet, so moving on to another one is no
            // way to make room.
            if (out_.size() == bodyStart_) throw Error("volume size too small for a header");
            openVolume();
        }
        pieceVolume_ = out_.count() - 1;
        pieceAt_ = out_.size();
        pieceBytes_ = 0;
        const std::vector<std::uint8_t> h = serialize(header_);
        out_.write(h.data(), h.size());
    }

    // Works on a copy, so header_ stays free of this piece's size, CRC and continuation flags when
    // the next piece starts from it. The patch relies on the header having the same length as the
    // one written ahead.
    void endPiece(bool last) {
        FileHeader h = header_;
        h.packSize = pieceBytes_;
        if (!firstPiece_) h.flags |= unace::kFileContPrev;
        // A piece that does not end its entry carries the CRC of the plain
        // bytes read so far.
        if (!last) h.flags |= unace::kFileContNext;
        h.crc = last ? crc_ : crcSoFar_;
        std::vector<std::uint8_t> bytes = serialize(h);
        const bool cut = applyFault(fault_, bytes, h.wide);
        out_.patch(pieceVolume_, pieceAt_, bytes);
        if (cut || fault_ == Fault::TruncatedData) {
            // If the fault shortened the header, the volume ends right behind what is left of it.
            // Otherwise half of the piece's data stays: of 1000 bytes, 500. stopped_ then keeps
            // data() and run() from writing more.
            out_.cut(pieceVolume_, pieceAt_ + bytes.size() + (cut ? 0 : pieceBytes_ / 2));
            stopped_ = true;
        }
        firstPiece_ = false;
    }

    void data(const std::uint8_t* p, std::size_t n) {
        while (n > 0 && !stopped_) {
            std::size_t take = n;
            if (options_.volumeSize) {
                // Tested only while bytes are left, so an entry that exactly fills a volume gets
                // no empty piece in the next one.
                if (space() == 0) {
                    endPiece(false);
                    if (stopped_) return;
                    openVolume();
                    startPiece(true);
                }
                // With 100 bytes of room and 250 to write, 100 go out here and the other 150 after
                // the next round has opened a new volume.
                take = static_cast<std::size_t>(std::min<std::uint64_t>(n, space()));
            }
            out_.write(p, take);
            pieceBytes_ += take;
            packedTotal_ += take;
            p += take;
            n -= take;
        }
    }

    // Packed bytes on their way out: through the cipher, 8 bytes at a time.
    void emit(std::vector<std::uint8_t>& bytes, bool last) {
        // Counted before the cipher pads, so the test for whether packing paid compares the
        // coder's own output with the plain size.
        coded_ += bytes.size();
        if (!cipher_) {
            data(bytes.data(), bytes.size());
            bytes.clear();
            return;
        }
        held_.insert(held_.end(), bytes.begin(), bytes.end());
        bytes.clear();
        // Without a final call, up to 7 bytes wait in held_ for the next one: of 13 bytes, 8 go
        // out and 5 stay. The last call fills those 5 up with zeros to 8; an empty remainder stays
        // empty.
        if (last) held_.resize((held_.size() + 7) & ~std::size_t{7}, 0);
        const std::size_t whole = held_.size() & ~std::size_t{7};
        cipher_->encrypt(held_.data(), whole);
        // Volumes are split after encryption, so an 8-byte block may begin in one volume and end
        // in the next.
        data(held_.data(), whole);
        held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(whole));
    }

    // --- entries -------------------------------------------------------------
    FileHeader baseHeader(const Archive::Entry& e) const {
        const EntryOptions& o = e.options;
        FileHeader h;
        // Has to be settled before coding, because the width of the size fields sets the header's
        // length and the patch may not change that. A plain size of up to 4294967288 stays narrow;
        // that is a multiple of 8, so padding cannot push it over.
        h.wide = o.header64 || e.size > kMaxNarrowSize;
        h.name = e.name;
        h.time = o.dosTime;
        h.attributes = o.attributes;
        h.quality = qualityOf(o);
        // 15 dictionary bits give 5. writeEntry() has checked the range before, so this cannot go
        // below zero.
        h.params = static_cast<std::uint16_t>(o.dictBits - 10);
        h.compType = compTypeOf(o.method);
        if (!o.comment.empty()) h.comment = encodeComment(o.comment);
        if (e.directory) h.attributes |= unace::kAttrDirectory;
        return h;
    }

    // The window an entry is coded over: a solid archive's, carried from
    // entry to entry (made anew, from the end of the old one, where the
    // dictionary or the level changes), or one of the entry's own.
    Window* windowFor(const EntryOptions& o, std::uint64_t size) {
        // Stored entries get the solid window too, so that later entries can refer back to their
        // bytes.
        if (options_.solid) {
            if (!solidWindow_ || solidWindow_->dictBits() != o.dictBits ||
                solidWindow_->level() != o.level) {
                std::vector<std::uint8_t> history;
                // Takes as much as the largest dictionary of the archive, not just the old
                // entry's, since a later entry may reach back that far.
                if (solidWindow_) history = solidWindow_->tail(std::size_t{1} << keepBits_);
                solidWindow_ = std::make_unique<Window>(history, 0, o.dictBits, keepBits_, o.level);
            }
            solidWindow_->beginEntry();
            return solidWindow_.get();
        }
        ownWindow_.reset();  // the last entry's goes before this one's is made
        if (o.method == Method::Stored) return nullptr;
        ownWindow_ = std::make_unique<Window>(std::vector<std::uint8_t>{}, size, o.dictBits,
                                              o.dictBits, o.level);
        return ownWindow_.get();
    }

    // Codes the entry in `method` over `window` and writes its pieces but
    // the last header; returns the coder.
    std::unique_ptr<EntryCoder> code(const Archive::Entry& e, Method method, Window* window) {
        const EntryOptions& o = e.options;
        auto coder = makeCoder(method, o, window, e.size);
        // All of this state starts afresh here because code() runs a second time for an entry that
        // is stored after all. Without the reset, the CRC, the totals and the cipher would go on
        // from the abandoned first pass.
        cipher_.reset();
        if (!o.password.empty()) cipher_ = std::make_unique<unace::Cipher>(o.password);
        held_.clear();
        crc_ = 0xFFFFFFFFu;
        crcSoFar_ = crc_;
        packedTotal_ = coded_ = 0;
        firstPiece_ = true;
        startPiece(true);
        // Faults that change the packed stream need all of it at once.
        const bool whole = fault_ == Fault::CorruptData || fault_ == Fault::DistanceTooFar;
        std::vector<std::uint8_t> packed, all, plain;
        Source src(e);
        src.rewind();
        std::uint64_t read = 0;
        for (auto [p, n] = src.next(); n > 0; std::tie(p, n) = src.next()) {
            crc_ = unace::aceCrc32(p, n, crc_);
            read += n;
            if (whole) plain.insert(plain.end(), p, p + n);
            coder->feed(p, n, packed);
            // Set before emit(), because a volume may fill up in there and endPiece(false) then
            // writes this value.
            crcSoFar_ = crc_;
            if (whole) {
                all.insert(all.end(), packed.begin(), packed.end());
                packed.clear();
            } else {
                emit(packed, false);
            }
        }
        // The header and the coder were given the size noted when the entry was added, so a file
        // that has grown or shrunk since cannot be written correctly.
        if (read != e.size) throw Error("the size of " + e.path + " changed while it was read");
        coder->finish(packed);
        if (whole) {
            all.insert(all.end(), packed.begin(), packed.end());
            damage(all, plain, method);
            emit(all, true);
        } else {
            // Needed even when finish() adds nothing, since this call pads and sends what the
            // cipher still holds back.
            emit(packed, true);
        }
        return coder;
    }

    void damage(std::vector<std::uint8_t>& packed, const std::vector<std::uint8_t>& plain,
                Method method) const {
        if (fault_ == Fault::CorruptData && packed.size() >= 8) {
            // Flips bits in four bytes from the middle on: of 100 packed bytes, 50 to 53. It
            // happens before encryption, and the length stays the same.
            for (std::size_t i = packed.size() / 2; i < packed.size() / 2 + 4; ++i)
                packed[i] ^= 0xA5;
        }
        if (fault_ == Fault::DistanceTooFar && method != Method::Stored && plain.size() >= 4) {
            // A literal, then a copy from 4 KiB back: there is nothing there.
            BitWriter bits;
            SymbolWriter out(bits);
            out.literal(plain[0]);
            out.match(4096, 3);
            // The literal and the copy stand for 1 + 3 = 4 plain bytes, so going on at index 4
            // keeps the unpacked length equal to the entry's.
            for (std::size_t i = 4; i < plain.size(); ++i) out.literal(plain[i]);
            out.endBlock();
            packed = bits.finish();
        }
    }

    void writeEntry(const Archive::Entry& e) {
        const EntryOptions& o = e.options;
        if (o.dictBits < 10 || o.dictBits > unace::kMaxDictionaryBits)
            throw Error("dictionary bits must be 10..22");
        header_ = baseHeader(e);
        fault_ = o.fault;
        EntryReport r;
        r.name = e.name;
        r.directory = e.directory;
        r.size = e.size;
        // Directories and empty files are a header alone: they touch neither window nor cipher and
        // carry no solid or password flag. Their CRC is the start value, as no byte has gone into
        // it.
        if (e.directory || e.size == 0) {
            if (!e.directory) header_.compType = 0;
            header_.origSize = 0;
            crc_ = 0xFFFFFFFFu;
            firstPiece_ = true;
            startPiece(false);
            endPiece(true);
            r.compType = header_.compType;
            report_.push_back(r);
            return;
        }
        header_.origSize = e.size;
        if (options_.solid) header_.flags |= unace::kFileSolid;
        if (!o.password.empty()) header_.flags |= unace::kFilePassword;

        // Noted before code() runs, since startPiece() may already move on to a new volume;
        // cutting back to this point undoes that as well.
        const unsigned startVolume = out_.count() - 1;
        const std::uint64_t startAt = out_.size();
        std::unique_ptr<EntryCoder> coder = code(e, o.method, windowFor(o, e.size));
        // Stored after all where packing did not pay. The window already
        // holds the plain bytes, unless DELTA or EXE runs put others there:
        // in a solid archive those entries stay packed.
        const auto& modes = coder->modeBytes();
        const bool plainWindow =
            !options_.solid || modes[unace::kModeDelta] + modes[unace::kModeExe] == 0;
        // A tie counts as not paying: 1000 bytes coded to 1000 are stored. Entries with a fault
        // are never redone, as that would wipe out the damage asked for.
        if (o.method != Method::Stored && o.storeIfLarger && fault_ == Fault::None &&
            coded_ >= e.size && plainWindow) {
            out_.cut(startVolume, startAt);
            // The abandoned pass may have opened a second volume and so flagged the first; with
            // one volume left the flag is taken back.
            if (out_.count() == 1) setMulti(false);
            header_.compType = 0;
            header_.quality = 0;
            // No window this time: in a solid archive the first pass has already put the plain
            // bytes there, and a second helping would shift every later distance. The source is
            // read again from its start.
            coder = code(e, Method::Stored, nullptr);
        } else {
            r.modeBytes = coder->modeBytes();
        }
        endPiece(true);
        r.compType = header_.compType;
        // Sums up all pieces of the entry and includes the cipher's padding.
        r.packed = packedTotal_;
        report_.push_back(r);
    }

    const ArchiveOptions& options_;
    const std::vector<Archive::Entry>& entries_;
    Output& out_;
    std::vector<EntryReport>& report_;
    MainHeader main_;
    std::vector<std::uint8_t> firstComment_;
    bool multi_ = false;
    bool stopped_ = false;
    std::uint64_t bodyStart_ = 0;
    unsigned keepBits_ = 0;
    std::unique_ptr<Window> solidWindow_, ownWindow_;
    // The entry being written.
    FileHeader header_;
    Fault fault_ = Fault::None;
    std::unique_ptr<unace::Cipher> cipher_;
    std::vector<std::uint8_t> held_;
    std::uint32_t crc_ = 0, crcSoFar_ = 0;
    std::uint64_t coded_ = 0, packedTotal_ = 0;
    unsigned pieceVolume_ = 0;
    std::uint64_t pieceAt_ = 0, pieceBytes_ = 0;
    bool firstPiece_ = true;
};

}  // namespace

// Entry is complete only in this file, so the members that create or destroy the list of entries
// are defined here.
Archive::Archive() = default;
Archive::Archive(const ArchiveOptions& options) : options_(options) {}
Archive::~Archive() = default;

void Archive::setComment(std::string_view text) {
    if (text.size() > kMaxCommentLength) throw Error("comment longer than 32767 bytes");
    comment_ = std::string(text);
}

void Archive::addFile(std::string_view name, std::vector<std::uint8_t> bytes,
                      const EntryOptions& options) {
    if (!options.comment.empty() && options.comment.size() > kMaxCommentLength)
        throw Error("comment longer than 32767 bytes");
    // Taken before bytes is moved into the entry.
    const std::uint64_t size = bytes.size();
    entries_.push_back(
        {checkedName(name, options.rawName), false, std::move(bytes), {}, size, options});
}

void Archive::addFile(std::string_view name, std::string_view text, const EntryOptions& options) {
    addFile(name, std::vector<std::uint8_t>(text.begin(), text.end()), options);
}

void Archive::addFileFrom(std::string_view name, const std::string& diskPath,
                          const EntryOptions& options) {
    if (!options.comment.empty() && options.comment.size() > kMaxCommentLength)
        throw Error("comment longer than 32767 bytes");
    struct stat st {};
    if (stat(diskPath.c_str(), &st) != 0)
        throw Error("cannot open " + diskPath + ": " + std::strerror(errno));
    // stat() follows symbolic links, so a link to a regular file is accepted, while folders, pipes
    // and devices are not.
    if (!S_ISREG(st.st_mode)) throw Error("not a regular file: " + diskPath);
    EntryOptions o = options;
    o.dosTime = dosTime(static_cast<std::int64_t>(st.st_mtime));
    // The file's own time and write permission override the caller's options. Bit 0x01 is set when
    // the owner may not write, and the other bits are kept: 0x20 becomes 0x21 for a read-only
    // file, and 0x21 becomes 0x20 for a writable one.
    o.attributes = (o.attributes & ~0x01u) | ((st.st_mode & S_IWUSR) ? 0u : 0x01u);
    entries_.push_back({checkedName(name, o.rawName),
                        false,
                        {},
                        diskPath,
                        static_cast<std::uint64_t>(st.st_size),
                        o});
}

void Archive::addDirectory(std::string_view name, const EntryOptions& options) {
    entries_.push_back({checkedName(name, options.rawName), true, {}, {}, 0, options});
}

std::vector<std::vector<std::uint8_t>> Archive::build() const {
    MemoryOutput out;
    Writer(options_, comment_, entries_, out, report_).run();
    return out.take();
}

std::vector<std::string> Archive::write(const std::string& path) const {
    FileOutput out(path);
    try {
        Writer(options_, comment_, entries_, out, report_).run();
        // Inside the try block so that an error while closing discards the output too, just like
        // one while coding.
        return out.close();
    } catch (...) {
        out.discard();
        throw;
    }
}

// Packs local time into 32 bits, so the result depends on the time zone. 2024-03-05 14:30:21 gives
// year 44, month 3, day 5, hour 14, minute 30 and 10 for the seconds, which are kept in steps of
// two. Years before 1980 would be negative and become the first day of 1980.
std::uint32_t dosTime(std::int64_t unixSeconds) {
    std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    if (tm.tm_year < 80) return (1u << 21) | (1u << 16);  // 1980-01-01
    return static_cast<std::uint32_t>(tm.tm_year - 80) << 25 |
           static_cast<std::uint32_t>(tm.tm_mon + 1) << 21 |
           static_cast<std::uint32_t>(tm.tm_mday) << 16 |
           static_cast<std::uint32_t>(tm.tm_hour) << 11 |
           static_cast<std::uint32_t>(tm.tm_min) << 5 | static_cast<std::uint32_t>(tm.tm_sec / 2);
}

}  // namespace acewriter
