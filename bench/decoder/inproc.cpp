// bench_inproc - the decoders themselves, in one process: ours against
// libdeflate's library (and ISA-L's igzip library where it was found) on
// the same content, packed bytes held in memory, output into a buffer
// allocated and touched beforehand. No file, no page fault, no process
// start-up is timed.
//
//   bench_inproc [-r ROUNDS] [-o NAME] RAW ACE GZ
//
// RAW is the content, ACE an archive of it as one entry, GZ a gzip file of
// it. Every decoder's output is compared with RAW before anything is
// timed. Rounds run A B C ... in turn; for each decoder the line
//
//   NAME cpu-seconds wall-seconds min-cpu max-cpu
//
// gives the median CPU time of the calling thread for one whole decode,
// the median wall time, and the spread. Decoders:
//
//   ours         our decoder into the buffer (no CRC): an LZ77 entry is
//                written straight into it, as libdeflate writes, a blocked
//                one copied out of the decoder's window block by block
//   ours+crc     the same and the entry's CRC-32, checked
//   ours-t       the blocks left in the window, CRC-32 checked, as a test
//                (vekunace t) does; checked against RAW in the first run
//   libdeflate   libdeflate_deflate_decompress (no CRC)
//   libdeflate+crc  libdeflate_gzip_decompress (CRC-32 and size checked)
//   isal, isal+crc  isal_inflate, raw deflate and gzip
//
// With -s NAME,NAME,... only those decoders run (in that list's order of
// the table above), timed as usual; with -o NAME only that decoder runs, once after the check, and under
// callgrind (valgrind --tool=callgrind --instr-atstart=no) only that
// decode is counted.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include <libdeflate.h>

#if defined(VEK_BENCH_ISAL)
#include <isa-l/igzip_lib.h>
#endif
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define VEK_COUNT_START()            \
    CALLGRIND_START_INSTRUMENTATION; \
    CALLGRIND_ZERO_STATS
#define VEK_COUNT_STOP() CALLGRIND_STOP_INSTRUMENTATION
#else
#define VEK_COUNT_START()
#define VEK_COUNT_STOP()
#endif

#include "bitreader.h"
#include "codec.h"
#include "format.h"
#include "headers.h"
#include "volume.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "bench_inproc: %s\n", what.c_str());
    std::exit(1);
}

Bytes readWhole(const char* path) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) fail(std::string("cannot open ") + path);
    Bytes b;
    std::uint8_t chunk[1 << 16];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
        b.insert(b.end(), chunk, chunk + n);
    std::fclose(f);
    return b;
}

// The one entry of an archive: its header and its packed bytes.
struct Entry {
    unace::FileHeader header;
    Bytes packed;
};

Entry readEntry(const char* path) {
    unace::InputFile file;
    if (file.open(path) != unace::InputFile::Opened::Ok) fail(std::string("cannot open ") + path);
    unace::Block block;
    if (unace::findMainHeader(file, block) != unace::BlockStatus::Ok)
        fail(std::string("no archive: ") + path);
    for (std::uint64_t pos = block.dataPos() + block.addSize;;) {
        if (unace::readBlock(file, pos, block) != unace::BlockStatus::Ok)
            fail(std::string("no entry in ") + path);
        pos = block.dataPos() + block.addSize;
        if (block.type != unace::kBlockFile32 && block.type != unace::kBlockFile64) continue;
        Entry e;
        if (!unace::parseFileHeader(block, e.header)) fail("bad file header");
        if (e.header.encrypted() || e.header.continuesNext() || e.header.continuesPrevious())
            fail("the entry must be one plain piece");
        e.packed.resize(e.header.packSize);
        if (!file.readAt(block.dataPos(), e.packed.data(), e.packed.size()))
            fail("cannot read the packed bytes");
        return e;
    }
}

// The deflate stream inside a gzip file (header fields skipped).
std::pair<std::size_t, std::size_t> deflateSpan(const Bytes& gz) {
    if (gz.size() < 18 || gz[0] != 0x1f || gz[1] != 0x8b || gz[2] != 8) fail("not a gzip file");
    const unsigned flags = gz[3];
    std::size_t at = 10;
    if (flags & 4) at += 2 + (gz[at] | (gz[at + 1] << 8));
    if (flags & 8)
        while (at < gz.size() && gz[at++] != 0) {}
    if (flags & 16)
        while (at < gz.size() && gz[at++] != 0) {}
    if (flags & 2) at += 2;
    if (at + 8 > gz.size()) fail("gzip header runs past the file");
    return {at, gz.size() - 8 - at};
}

// Our decoder's sink: the bytes go into the output buffer (or, in place,
// are only compared there when `check`), with the CRC when asked.
class BufferSink final : public unace::ByteSink {
public:
    enum Mode { Copy, InPlace, Check };
    BufferSink(std::uint8_t* out, std::size_t cap, Mode mode, bool crc)
        : out_(out), cap_(cap), mode_(mode), crc_(crc) {}
    unace::CodecStatus write(const std::uint8_t* data, std::size_t n) override {
        if (n > cap_ - at_) return unace::CodecStatus::WriteError;
        if (mode_ == Copy && data != out_ + at_) std::memcpy(out_ + at_, data, n);
        if (mode_ == Check && std::memcmp(out_ + at_, data, n) != 0)
            return unace::CodecStatus::WriteError;
        if (crc_) sum_ = unace::aceCrc32(data, n, sum_);
        at_ += n;
        return unace::CodecStatus::Ok;
    }
    // Copy: the decoder may write the entry into the buffer itself, as
    // libdeflate does.
    std::uint8_t* whole(std::uint64_t size) override {
        return mode_ == Copy && size <= cap_ ? out_ : nullptr;
    }
    std::size_t size() const { return at_; }
    std::uint32_t sum() const { return sum_; }

private:
    std::uint8_t* out_;
    std::size_t cap_;
    std::size_t at_ = 0;
    Mode mode_;
    bool crc_;
    std::uint32_t sum_ = 0xFFFFFFFFu;
};

struct Decoder {
    std::string name;
    std::function<std::size_t(std::uint8_t*, std::size_t)> run;  // bytes out, 0 on failure
};

double threadCpu() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 9;
    std::string only;
    std::string some;
    int argi = 1;
    for (; argi + 1 < argc && argv[argi][0] == '-'; argi += 2) {
        if (std::strcmp(argv[argi], "-r") == 0) rounds = std::max(1, std::atoi(argv[argi + 1]));
        else if (std::strcmp(argv[argi], "-o") == 0) only = argv[argi + 1];
        else if (std::strcmp(argv[argi], "-s") == 0) some = argv[argi + 1];
        else fail(std::string("unknown option ") + argv[argi]);
    }
    if (argc - argi != 3) {
        std::fprintf(stderr,
                     "usage: bench_inproc [-r ROUNDS] [-s NAME,...] [-o NAME] RAW ACE GZ\n");
        return 2;
    }
    const Bytes raw = readWhole(argv[argi]);
    const Entry entry = readEntry(argv[argi + 1]);
    const Bytes gz = readWhole(argv[argi + 2]);
    const auto [deflateAt, deflateSize] = deflateSpan(gz);
    if (entry.header.origSize != raw.size()) fail("the entry is not the raw content");

    unace::Decoder ours;
    // In place, the first run compares with RAW (held in the output buffer
    // for it); later runs only count.
    bool checking = true;
    const auto runOurs = [&](std::uint8_t* out, std::size_t cap, bool inPlace,
                             bool crc) -> std::size_t {
        ours.resetHistory();
        unace::MemorySource src(entry.packed.data(), entry.packed.size());
        const auto mode = !inPlace   ? BufferSink::Copy
                          : checking ? BufferSink::Check
                                     : BufferSink::InPlace;
        if (mode == BufferSink::Check) std::memcpy(out, raw.data(), raw.size());
        BufferSink sink(out, cap, mode, crc);
        const unace::CodecStatus st = ours.decodeEntry(
            entry.header.compType, entry.header.dictionaryBits(), entry.header.origSize, src, sink);
        if (st != unace::CodecStatus::Ok) {
            std::fprintf(stderr, "status %d after %zu bytes\n", static_cast<int>(st), sink.size());
            return 0;
        }
        if (crc && sink.sum() != entry.header.crc) return 0;
        return sink.size();
    };
    libdeflate_decompressor* ld = libdeflate_alloc_decompressor();
    if (!ld) fail("libdeflate_alloc_decompressor failed");

    std::vector<Decoder> decoders;
    decoders.push_back(
        {"ours", [&](std::uint8_t* o, std::size_t c) { return runOurs(o, c, false, false); }});
    decoders.push_back(
        {"ours+crc", [&](std::uint8_t* o, std::size_t c) { return runOurs(o, c, false, true); }});
    decoders.push_back(
        {"ours-t", [&](std::uint8_t* o, std::size_t c) { return runOurs(o, c, true, true); }});
    decoders.push_back({"libdeflate", [&](std::uint8_t* o, std::size_t c) -> std::size_t {
                            std::size_t n = 0;
                            return libdeflate_deflate_decompress(ld, gz.data() + deflateAt,
                                                                 deflateSize, o, c,
                                                                 &n) == LIBDEFLATE_SUCCESS
                                       ? n
                                       : 0;
                        }});
    decoders.push_back({"libdeflate+crc", [&](std::uint8_t* o, std::size_t c) -> std::size_t {
                            std::size_t n = 0;
                            return libdeflate_gzip_decompress(ld, gz.data(), gz.size(), o, c, &n) ==
                                           LIBDEFLATE_SUCCESS
                                       ? n
                                       : 0;
                        }});
#if defined(VEK_BENCH_ISAL)
    const auto runIsal = [&](std::uint8_t* o, std::size_t c, bool crc) -> std::size_t {
        inflate_state s;
        isal_inflate_init(&s);
        s.crc_flag = crc ? ISAL_GZIP : ISAL_DEFLATE;
        const std::uint8_t* in = crc ? gz.data() : gz.data() + deflateAt;
        s.next_in = const_cast<std::uint8_t*>(in);
        s.avail_in = static_cast<std::uint32_t>(crc ? gz.size() : deflateSize);
        s.next_out = o;
        s.avail_out = static_cast<std::uint32_t>(c);
        if (isal_inflate(&s) != ISAL_DECOMP_OK || s.block_state != ISAL_BLOCK_FINISH) return 0;
        return static_cast<std::size_t>(s.next_out - o);
    };
    decoders.push_back(
        {"isal", [&](std::uint8_t* o, std::size_t c) { return runIsal(o, c, false); }});
    decoders.push_back(
        {"isal+crc", [&](std::uint8_t* o, std::size_t c) { return runIsal(o, c, true); }});
#endif
    if (!only.empty()) {
        std::erase_if(decoders, [&](const Decoder& d) { return d.name != only; });
        if (decoders.empty()) fail("no decoder " + only);
    }
    if (!some.empty()) {
        const std::string list = "," + some + ",";
        std::erase_if(decoders, [&](const Decoder& d) {
            return list.find("," + d.name + ",") == std::string::npos;
        });
        if (decoders.empty()) fail("no decoder in " + some);
    }

    // Room for a little more than the content, touched, so that a decoder
    // that overshoots fails the check instead of writing past the end.
    const std::size_t cap = raw.size() + 4096;
    Bytes out(cap, 0);
    for (const auto& d : decoders) {
        std::fill(out.begin(), out.end(), 0);
        const std::size_t n = d.run(out.data(), cap);
        if (d.name == "ours-t" && n == raw.size()) continue;  // compared as it ran
        if (n != raw.size()) fail(d.name + " failed or decoded " + std::to_string(n) + " bytes");
        if (std::memcmp(out.data(), raw.data(), n) != 0) {
            const auto at =
                std::mismatch(out.begin(), out.begin() + static_cast<long>(n), raw.begin());
            fail(d.name + " decoded something else from byte " +
                 std::to_string(at.first - out.begin()) + " on");
        }
    }
    checking = false;
    if (!only.empty()) {
        VEK_COUNT_START();
        const std::size_t n = decoders[0].run(out.data(), cap);
        VEK_COUNT_STOP();
        std::printf("%s %zu\n", decoders[0].name.c_str(), n);
        return n == raw.size() ? 0 : 1;
    }
    std::vector<std::vector<double>> cpu(decoders.size()), wall(decoders.size());
    for (int r = 0; r < rounds; ++r) {
        for (std::size_t k = 0; k < decoders.size(); ++k) {
            const double c0 = threadCpu();
            const auto w0 = std::chrono::steady_clock::now();
            const std::size_t n = decoders[k].run(out.data(), cap);
            const auto w1 = std::chrono::steady_clock::now();
            const double c1 = threadCpu();
            if (n != raw.size()) fail(decoders[k].name + " failed");
            cpu[k].push_back(c1 - c0);
            wall[k].push_back(std::chrono::duration<double>(w1 - w0).count());
        }
    }
    for (std::size_t k = 0; k < decoders.size(); ++k)
        std::printf("%s %.6f %.6f %.6f %.6f\n", decoders[k].name.c_str(), median(cpu[k]),
                    median(wall[k]), *std::min_element(cpu[k].begin(), cpu[k].end()),
                    *std::max_element(cpu[k].begin(), cpu[k].end()));
    libdeflate_free_decompressor(ld);
    return 0;
}
