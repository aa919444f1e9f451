// archive.cpp - entries to packed data to volumes.
//
// build() codes every entry in order (carrying the window from entry to
// entry in a solid archive), encrypts where asked, then lays the headers and
// packed data out over one volume or a set of volumes of a given size.
#include "acewriter/acewriter.h"

#include "acewriter/bit_writer.h"
#include "acewriter/blocked.h"
#include "codec.h"
#include "acewriter/comment.h"
#include "acewriter/headers.h"
#include "acewriter/lz77_encoder.h"
#include "acewriter/volumes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>

#include <sys/stat.h>

namespace acewriter {

struct Archive::Entry {
    std::string name;
    bool directory = false;
    std::vector<std::uint8_t> data;
    EntryOptions options;
};

namespace {

constexpr std::size_t kMaxHistory = std::size_t{1} << 22;  // the largest dictionary

// Entry names are stored '\' separated; only trusted names get here
// unchecked.
std::string checkedName(std::string_view name, bool raw) {
    std::string n(name);
    if (raw) return n;
    std::replace(n.begin(), n.end(), '/', '\\');
    while (!n.empty() && n.back() == '\\') n.pop_back();
    if (n.empty()) throw Error("empty entry name");
    if (n.front() == '\\') throw Error("absolute entry name: " + n);
    if (n.find(':') != std::string::npos) throw Error("drive or stream in entry name: " + n);
    if (n.find('\0') != std::string::npos) throw Error("NUL in entry name");
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = n.find('\\', start);
        const std::string part =
            n.substr(start, end == std::string::npos ? std::string::npos : end - start);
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

void appendHistory(std::vector<std::uint8_t>& history, const std::vector<std::uint8_t>& bytes) {
    history.insert(history.end(), bytes.begin(), bytes.end());
    if (history.size() > kMaxHistory)
        history.erase(history.begin(), history.end() - static_cast<long>(kMaxHistory));
}

Coded codeEntry(const Archive::Entry& e, bool solid, std::vector<std::uint8_t>& history) {
    const EntryOptions& o = e.options;
    if (o.dictBits < 10 || o.dictBits > 22) throw Error("dictionary bits must be 10..22");
    Coded c;
    FileHeader& h = c.header;
    h.wide = o.header64;
    h.name = e.name;
    h.time = o.dosTime;
    h.attributes = o.attributes;
    h.quality = qualityOf(o);
    h.params = static_cast<std::uint16_t>(o.dictBits - 10);
    h.compType = compTypeOf(o.method);
    c.fault = o.fault;
    if (!o.comment.empty()) h.comment = encodeComment(o.comment);
    if (e.directory) {
        h.attributes |= unace::kAttrDirectory;
        return c;
    }
    h.origSize = e.data.size();
    h.crc = unace::aceCrc32(e.data.data(), e.data.size());
    c.data = e.data;
    if (e.data.empty()) {
        h.compType = 0;
        return c;
    }
    if (solid) h.flags |= unace::kFileSolid;
    // What the reader's window holds after this entry, for the next one.
    std::vector<std::uint8_t> window;
    switch (o.method) {
    case Method::Stored: c.packed = e.data; break;
    case Method::Lz77: {
        std::vector<std::uint8_t> buf;
        if (solid) buf = history;
        const std::size_t begin = buf.size();
        buf.insert(buf.end(), e.data.begin(), e.data.end());
        c.packed = encodeType1(buf.data(), begin, buf.size(), o.dictBits, o.level);
        break;
    }
    case Method::Blocked: {
        static const std::vector<std::uint8_t> none;
        BlockedResult r = encodeBlocked(solid ? history : none, e.data, o);
        c.packed = std::move(r.packed);
        window = std::move(r.window);
        break;
    }
    }
    if (o.method != Method::Stored && o.storeIfLarger && o.fault == Fault::None &&
        c.packed.size() >= e.data.size()) {
        h.compType = 0;
        h.quality = 0;
        c.packed = e.data;
        window.clear();
    }
    if (solid) appendHistory(history, window.empty() ? e.data : window);
    if (o.fault == Fault::CorruptData && c.packed.size() >= 8) {
        for (std::size_t i = c.packed.size() / 2; i < c.packed.size() / 2 + 4; ++i)
            c.packed[i] ^= 0xA5;
    }
    if (o.fault == Fault::DistanceTooFar && o.method != Method::Stored && e.data.size() >= 4) {
        // A literal, then a copy from 4 KiB back: there is nothing there.
        BitWriter bits;
        SymbolWriter out(bits);
        out.literal(e.data[0]);
        out.match(4096, 3);
        for (std::size_t i = 4; i < e.data.size(); ++i) out.literal(e.data[i]);
        out.endBlock();
        c.packed = bits.finish();
    }
    if (!o.password.empty()) {
        h.flags |= unace::kFilePassword;
        c.packed.resize((c.packed.size() + 7) & ~std::size_t{7}, 0);
        unace::Cipher cipher(o.password);
        cipher.encrypt(c.packed.data(), c.packed.size());
    }
    h.packSize = c.packed.size();
    return c;
}

}  // namespace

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
    entries_.push_back({checkedName(name, options.rawName), false, std::move(bytes), options});
}

void Archive::addFile(std::string_view name, std::string_view text, const EntryOptions& options) {
    addFile(name, std::vector<std::uint8_t>(text.begin(), text.end()), options);
}

void Archive::addFileFrom(std::string_view name, const std::string& diskPath,
                          const EntryOptions& options) {
    std::ifstream f(diskPath, std::ios::binary);
    if (!f) throw Error("cannot open " + diskPath + ": " + std::strerror(errno));
    std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(f)),
                                   std::istreambuf_iterator<char>());
    if (f.bad()) throw Error("cannot read " + diskPath);
    struct stat st {};
    EntryOptions o = options;
    if (stat(diskPath.c_str(), &st) == 0) {
        o.dosTime = dosTime(static_cast<std::int64_t>(st.st_mtime));
        o.attributes = (o.attributes & ~0x01u) | ((st.st_mode & S_IWUSR) ? 0u : 0x01u);
    }
    addFile(name, std::move(data), o);
}

void Archive::addDirectory(std::string_view name, const EntryOptions& options) {
    entries_.push_back({checkedName(name, options.rawName), true, {}, options});
}

std::vector<std::vector<std::uint8_t>> Archive::build() const {
    MainHeader main;
    main.time = options_.dosTime;
    if (options_.host >= 0) {
        main.host = static_cast<std::uint8_t>(options_.host);
    } else {
        bool ascii = true;
        for (const auto& e : entries_)
            for (unsigned char ch : e.name) ascii = ascii && ch < 0x80;
        main.host = ascii ? 2 : 3;
    }
    if (options_.solid) main.flags |= unace::kMainSolid;
    if (options_.locked) main.flags |= unace::kMainLocked;
    if (!options_.stub.empty()) main.flags |= unace::kMainSfx;
    for (const auto& e : entries_)
        if (e.options.method == Method::Blocked && !e.directory)
            main.flags |= unace::kMainV20Format;

    std::vector<Coded> coded;
    std::vector<std::uint8_t> history;
    coded.reserve(entries_.size());
    for (const auto& e : entries_) coded.push_back(codeEntry(e, options_.solid, history));

    const std::vector<std::uint8_t> comment =
        comment_.empty() ? std::vector<std::uint8_t>{} : encodeComment(comment_);

    MainHeader probe = main;
    probe.comment = comment;
    const std::uint64_t firstMain = options_.stub.size() + serialize(probe).size();
    probe.comment.clear();
    const std::uint64_t laterMain = serialize(probe).size();
    const auto bodies = layoutVolumes(coded, options_.volumeSize, firstMain, laterMain);

    std::vector<std::vector<std::uint8_t>> volumes;
    const bool multi = bodies.size() > 1;
    if (bodies.size() > 256) throw Error("more than 256 volumes");
    for (std::size_t k = 0; k < bodies.size(); ++k) {
        MainHeader m = main;
        if (multi) m.flags |= unace::kMainMultiVolume;
        m.volume = static_cast<std::uint8_t>(k);
        if (k == 0) m.comment = comment;
        std::vector<std::uint8_t> v;
        if (k == 0) v = options_.stub;
        const std::vector<std::uint8_t> header = serialize(m);
        v.insert(v.end(), header.begin(), header.end());
        v.insert(v.end(), bodies[k].begin(), bodies[k].end());
        volumes.push_back(std::move(v));
    }
    return volumes;
}

std::vector<std::string> Archive::write(const std::string& path) const {
    const auto volumes = build();
    std::vector<std::string> names;
    for (std::size_t k = 0; k < volumes.size(); ++k) {
        const std::string name = volumeName(path, static_cast<unsigned>(k));
        std::ofstream f(name, std::ios::binary | std::ios::trunc);
        if (!f) throw Error("cannot create " + name + ": " + std::strerror(errno));
        f.write(reinterpret_cast<const char*>(volumes[k].data()),
                static_cast<std::streamsize>(volumes[k].size()));
        f.close();
        if (!f) throw Error("cannot write " + name);
        names.push_back(name);
    }
    return names;
}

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
