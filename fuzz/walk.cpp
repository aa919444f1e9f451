// walk.cpp - a host's pass over an archive, with the interface's promises
// checked on the way.
#include "walk.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "codec.h"
#include "unace.h"

namespace vekfuzz {

namespace {

// Walks an archive through the C interface the way a host program would and aborts as soon as an
// answer contradicts what the interface allows. walk hands the Sink pass to walkSink, which uses
// the extended calls, and runs the other passes itself with ACEReadHeader and ACEProcessFile.
// Either loop reads one entry, processes it and goes on until a read stops returning ACE_OK. In
// the Sink pass the callbacks report to the loop through SinkState, passed as the user pointer.
// broken prints the offending code and calls abort, so a fuzzer records the input as a crash.
[[noreturn]] void broken(const char* what, int32_t code) {
    std::fprintf(stderr, "vekfuzz: %s returned %d\n", what, static_cast<int>(code));
    std::fflush(stderr);
    std::abort();
}

// A code added to the interface behind ACE_ERR_FOLDER_DATA has to be admitted here as well, or the
// walk aborts on it. ACE_END_ARCHIVE passes, so the loops reject it themselves as the result of
// processing an entry.
bool knownCode(int32_t c) {
    return (c >= ACE_OK && c <= ACE_ERR_FOLDER_DATA && c != ACE_ERR_PRECHECK) ||
           c == ACE_END_ARCHIVE || c == ACE_ERR_PASSWORD_NEEDED || c == ACE_STOP;
}

int32_t onVolume(const char*, int32_t state) { return state == ACE_VOLUME_CONTINUE ? 1 : 0; }

int32_t onData(uint32_t, int32_t size) {
    if (size <= 0 || size > 256 * 1024) broken("progress block size", size);
    return 1;
}

// The extended interface: records checked against each other, every entry
// decoded into memory, the bytes checked against the record when the call
// says the CRC matched.
struct SinkState {
    std::uint64_t bytes = 0;
    // Running value: onBytes feeds it back in with the next block, and it is compared with e.Crc32
    // as it stands, without a final inversion here.
    std::uint32_t crc = 0xFFFFFFFFu;
    int volumes = 0;
};

int32_t onVolumeEx(void* user, const char*, int32_t state) {
    if (!user) broken("volume callback without its user pointer", state);
    if (state == ACE_VOLUME_CONTINUE) ++static_cast<SinkState*>(user)->volumes;
    return state == ACE_VOLUME_CONTINUE ? 1 : 0;
}

int32_t onDataEx(void* user, uint32_t, int32_t size) {
    if (!user) broken("progress callback without its user pointer", size);
    return onData(0, size);
}

// Sums the entry block by block, so nothing of it has to be kept; the CRC comes out right only
// when the blocks arrive in order.
int32_t onBytes(void* user, const void* data, size_t size) {
    auto* s = static_cast<SinkState*>(user);
    if (size == 0 || size > 256 * 1024) broken("sink block size", static_cast<int32_t>(size));
    s->bytes += size;
    s->crc = unace::aceCrc32(data, size, s->crc);
    return 1;
}

// Entries up to this size go into memory of their own size.
constexpr std::uint64_t kMemoryEntry = 16 << 20;

void walkSink(const std::string& path) {
    SinkState state;
    ArchiveOpenRecord open;
    std::memset(&open, 0, sizeof open);
    open.ArchiveName = path.c_str();
    open.OpenMode = ACE_OPEN_EXTRACT;
    const ACEHandle h = ACEOpenArchiveEx(&open, onVolumeEx, onDataEx, &state);
    if (!knownCode(open.OpenResult)) broken("ACEOpenArchiveEx", open.OpenResult);
    if (ACELastErrorText(0) == nullptr) broken("ACELastErrorText(0)", 0);
    if (open.OpenResult != ACE_OK) {
        if (h != 0) broken("failed ACEOpenArchiveEx handle", h);
        return;
    }
    ACEEntryInfo e;
    int32_t code;
    int entries = 0;
    while ((code = ACEReadEntryEx(h, &e)) == ACE_OK) {
        // Turns a walk that never ends into an abort: entry 200000 is still accepted, the next one
        // is not.
        if (++entries > 200000) broken("endless walk", entries);
        if (!e.Name || !e.VolumeName || !e.Comment) broken("null text in the entry record", 0);
        (void)std::strlen(e.Name);
        (void)std::strlen(e.Comment);
        // Every other entry (the first of a solid chain among them) into
        // memory of exactly its size, where the decoder may write it in
        // place; the sanitizers see any byte written past it.
        std::unique_ptr<std::uint8_t[]> memory;
        // entries was already raised, so entries 1, 3 and 5 go to memory and 2 and 4 through
        // onBytes. An odd entry of 16777216 bytes still fits the limit; one byte more sends it to
        // the sink. A size of 0 allocates one byte.
        if (entries % 2 == 1 && e.UnpackedSize <= kMemoryEntry)
            memory.reset(new std::uint8_t[e.UnpackedSize ? e.UnpackedSize : 1]);
        // Count and CRC are reset inside the attempt, so a retry with the password does not add to
        // what the first try delivered.
        const auto extract = [&] {
            state.bytes = 0;
            state.crc = 0xFFFFFFFFu;
            if (!memory) return ACEExtractToSink(h, onBytes, &state);
            const int32_t m = ACEExtractToMemory(h, memory.get(), e.UnpackedSize);
            // No callback saw these bytes, so the state is filled in here and the comparison below
            // serves both ways of decoding.
            if (m == ACE_OK) {
                state.bytes = e.UnpackedSize;
                state.crc = unace::aceCrc32(memory.get(), static_cast<std::size_t>(e.UnpackedSize));
            }
            return m;
        };
        int32_t r = extract();
        if (r == ACE_ERR_PASSWORD_NEEDED) {
            if (!(e.Flags & ACE_ENTRY_ENCRYPTED)) broken("password for a plain entry", r);
            ACESetPassword(h, kPassword);
            r = extract();
            ACESetPassword(h, nullptr);
        }
        // The end code belongs to reading; as the result of an extraction it breaks the interface
        // even though knownCode accepts it.
        if (!knownCode(r) || r == ACE_END_ARCHIVE) broken("ACEExtractToSink", r);
        // Only a success is held against the record; a failed entry may have delivered part of its
        // bytes. Directories are exempt, and with 0 bytes the CRC is not compared.
        if (r == ACE_OK && !(e.Flags & ACE_ENTRY_DIRECTORY) &&
            (state.bytes != e.UnpackedSize || (state.bytes > 0 && state.crc != e.Crc32)))
            broken("ACEExtractToSink: OK for bytes that do not match the record", r);
        if (ACELastErrorText(h) == nullptr) broken("ACELastErrorText", r);
    }
    if (!knownCode(code)) broken("ACEReadEntryEx", code);
    // These codes are final, so the read that follows must repeat the same one. Other codes get no
    // second read.
    if (code == ACE_END_ARCHIVE || code == ACE_ERR_READ || code == ACE_ERR_BROKEN ||
        code == ACE_ERR_VOLUME) {
        const int32_t again = ACEReadEntryEx(h, &e);
        if (again != code) broken("ACEReadEntryEx after the end", again);
    }
    ACECloseArchive(h);
}

}  // namespace

void walk(const std::string& path, Pass pass, const std::string& dest) {
    if (pass == Pass::Sink) {
        walkSink(path);
        return;
    }
    // Static, so the buffers are shared between calls: walk must not run on two threads at once.
    static char comment[4096];
    static char entryComment[4096];
    ArchiveOpenRecord open;
    std::memset(&open, 0, sizeof open);
    open.ArchiveName = path.c_str();
    open.OpenMode = pass == Pass::Open ? ACE_OPEN_LIST : ACE_OPEN_EXTRACT;
    open.CommentBuffer = comment;
    open.CommentBufferSize = sizeof comment;
    open.ChangeVolumeCallback = onVolume;
    open.ProcessDataCallback = onData;
    const ACEHandle h = ACEOpenArchive(&open);
    if (!knownCode(open.OpenResult)) broken("ACEOpenArchive", open.OpenResult);
    if (open.OpenResult != ACE_OK) {
        if (h != 0) broken("failed ACEOpenArchive handle", h);
        ACECloseArchive(h);
        return;
    }
    // At most 4095 of the 4096 bytes may be reported, which leaves room for a terminating zero.
    if (open.CommentSize >= sizeof comment)
        broken("comment size", static_cast<int32_t>(open.CommentSize));

    EntryHeaderRecord e;
    std::memset(&e, 0, sizeof e);
    e.ExtraBuffer = entryComment;
    e.ExtraBufferSize = sizeof entryComment;
    int32_t code;
    int entries = 0;
    while ((code = ACEReadHeader(h, &e)) == ACE_OK) {
        if (std::memchr(e.FileName, 0, sizeof e.FileName) == nullptr)
            broken("unterminated name", 0);
        if (++entries > 200000) broken("endless walk", entries);
        int32_t r = ACE_OK;
        switch (pass) {
        case Pass::Open:
        // Sink has already returned at the top of walk and is listed only to cover the whole enum.
        case Pass::Sink: r = ACEProcessFile(h, ACE_OP_SKIP, nullptr); break;
        case Pass::Test:
            r = ACEProcessFile(h, ACE_OP_TEST, nullptr);
            if (r == ACE_ERR_PASSWORD_NEEDED) {
                ACESetPassword(h, kPassword);
                r = ACEProcessFile(h, ACE_OP_TEST, nullptr);
                ACESetPassword(h, nullptr);
            }
            break;
        case Pass::Extract:
            r = ACEProcessFile(h, ACE_OP_EXTRACT, dest.c_str());
            if (r == ACE_ERR_PASSWORD_NEEDED) {
                ACESetPassword(h, kPassword);
                r = ACEProcessFile(h, ACE_OP_EXTRACT, dest.c_str());
                ACESetPassword(h, nullptr);
            }
            if (r == ACE_ERR_EXISTS) r = ACEProcessFile(h, ACE_OP_EXTRACT_REPLACE, dest.c_str());
            break;
        }
        if (!knownCode(r) || r == ACE_END_ARCHIVE) broken("ACEProcessFile", r);
    }
    if (!knownCode(code)) broken("ACEReadHeader", code);
    // Once the walk has ended or the archive broke, it stays so.
    if (code == ACE_END_ARCHIVE || code == ACE_ERR_READ || code == ACE_ERR_BROKEN ||
        code == ACE_ERR_VOLUME) {
        const int32_t again = ACEReadHeader(h, &e);
        if (again != code) broken("ACEReadHeader after the end", again);
    }
    ACECloseArchive(h);
}

}  // namespace vekfuzz
