// api.cpp - the C functions and the table of open archives.
//
// A handle is a small positive integer naming one entry of the table; 0 is
// never handed out, so a failed open returns 0 and closing 0 is harmless.
// The table holds shared pointers: a call in progress keeps its archive
// alive even if a callback closes the handle meanwhile.
#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>

#include "archive.h"
#include "extract.h"
#include "unace.h"

namespace {

using unace::Archive;

// Turns the C calls into calls on Archive objects kept in one locked table. An open fills
// Archive::Settings, lets Archive::open do the work and inserts the result under a new number;
// later calls look the archive up, run its method under an exception guard and translate the
// current entry into the caller's record. g_lock covers just the table operations and is released
// before an archive does any work, so a callback can enter the API again without deadlock. The
// reason for a failed open is kept per thread, since no handle exists to hold it.
std::mutex g_lock;
std::map<ACEHandle, std::shared_ptr<Archive>> g_open;
ACEHandle g_next = 1;

ACEHandle insert(std::shared_ptr<Archive> archive) {
    std::lock_guard<std::mutex> guard(g_lock);
    while (g_next <= 0 || g_open.count(g_next)) g_next = g_next <= 0 ? 1 : g_next + 1;
    // After 2147483646 is handed out the counter goes back to 1, and the loop above then steps
    // over numbers that are still open.
    const ACEHandle h = g_next++;
    if (g_next == INT32_MAX) g_next = 1;
    g_open.emplace(h, std::move(archive));
    return h;
}

// The pointer is copied under the lock and the lock is gone on return, so a long extraction on one
// handle does not block calls on others. A handle that is unknown or already closed gives null.
std::shared_ptr<Archive> find(ACEHandle h) {
    std::lock_guard<std::mutex> guard(g_lock);
    const auto it = g_open.find(h);
    return it == g_open.end() ? nullptr : it->second;
}

std::shared_ptr<Archive> remove(ACEHandle h) {
    std::lock_guard<std::mutex> guard(g_lock);
    const auto it = g_open.find(h);
    if (it == g_open.end()) return nullptr;
    // The pointer is moved out before the erase, so the archive's destructor cannot run while
    // g_lock is held.
    std::shared_ptr<Archive> a = std::move(it->second);
    g_open.erase(it);
    return a;
}

// Copies UTF-8 text into a buffer of `size` bytes, cut at a character
// boundary so that at most size - 1 bytes and a zero are stored. Returns the
// bytes stored.
std::size_t copyText(char* dst, std::size_t size, const std::string& text) {
    // Has to come first: with size 0 the size - 1 below would wrap to a huge number.
    if (!dst || size == 0) return 0;
    std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
    // text[n] is the first byte left out; if it is a UTF-8 continuation byte, the cut falls inside
    // a character and moves back. With size 4 and the bytes 61 62 C3 A9, n starts at 3, A9 is a
    // continuation and n drops to 2, so "ab" and a zero are stored. A text that fits skips this
    // and never reads past its end.
    if (n < text.size())
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    std::memcpy(dst, text.data(), n);
    dst[n] = '\0';
    return n;
}

// Runs a call that gives an ACE code; an exception becomes a code as well,
// none crosses the C interface.
template <class Call>
int32_t guarded(Call&& call) {
    try {
        return call();
    } catch (const std::bad_alloc&) {
        return ACE_ERR_MEMORY;
    } catch (...) {
        return ACE_ERR_BROKEN;
    }
}

// Clamps instead of truncating: a 5 GiB size reads 0xFFFFFFFF, where a plain cast would give a
// believable 1 GiB.
std::uint32_t saturate32(std::uint64_t v) {
    return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(v);
}

// Why the last open of this thread failed (ACELastErrorText(0)).
thread_local std::string t_openReason;

// Shared end of both open calls, which have already put their callbacks into s. A null record
// returns 0 with nowhere to store a code; other failures leave their code in OpenResult. The mode
// is passed on unchecked because Archive::open rejects unknown values.
ACEHandle openWith(ArchiveOpenRecord* record, Archive::Settings& s) {
    t_openReason.clear();
    if (!record) return 0;
    // The outputs are reset before the first check that can fail, so a failed open does not leave
    // an old comment in the caller's buffer.
    record->CommentSize = 0;
    if (record->CommentBuffer && record->CommentBufferSize) record->CommentBuffer[0] = '\0';
    if (!record->ArchiveName) {
        record->OpenResult = ACE_ERR_PARAM;
        return 0;
    }
    s.path = record->ArchiveName;
    s.mode = record->OpenMode;
    std::unique_ptr<Archive> archive;
    std::string reason;
    record->OpenResult = guarded([&] { return Archive::open(s, archive, &reason); });
    if (record->OpenResult != ACE_OK) {
        t_openReason = reason;
        return 0;
    }
    record->CommentSize = static_cast<std::uint32_t>(
        copyText(record->CommentBuffer, record->CommentBufferSize, archive->comment()));
    // Ownership passes to the table here; from now on the handle is the caller's only way to the
    // archive.
    return insert(std::shared_ptr<Archive>(std::move(archive)));
}

// Hands decoded blocks to an ACEWriteProc, at most 256 KiB a call.
class CallbackSink final : public unace::ByteSink {
public:
    CallbackSink(ACEWriteProc proc, void* user, const Archive& archive)
        : write_(proc), user_(user), archive_(archive) {}
    unace::CodecStatus write(const std::uint8_t* data, std::size_t n) override {
        while (n > 0) {
            const std::size_t part = n < unace::kDefaultBlockSize ? n : unace::kDefaultBlockSize;
            // A sink that closed the handle stops the call as well.
            if (write_(user_, data, part) == 0 || archive_.closing())
                return unace::CodecStatus::Stopped;
            data += part;
            n -= part;
        }
        return unace::CodecStatus::Ok;
    }

private:
    ACEWriteProc write_;
    void* user_;
    const Archive& archive_;
};

// Writes the entry into memory of the caller's, which the decoder may also
// decode it into directly.
class MemorySink final : public unace::ByteSink {
public:
    MemorySink(std::uint8_t* buffer, std::uint64_t size) : buffer_(buffer), size_(size) {}
    unace::CodecStatus write(const std::uint8_t* data, std::size_t n) override {
        if (n > size_ - at_) return unace::CodecStatus::WriteError;
        if (data != buffer_ + at_) std::memcpy(buffer_ + at_, data, n);
        at_ += n;
        return unace::CodecStatus::Ok;
    }
    std::uint8_t* whole(std::uint64_t size) override { return size <= size_ ? buffer_ : nullptr; }

private:
    std::uint8_t* buffer_;
    std::uint64_t size_;
    std::uint64_t at_ = 0;
};

// The record of version 2.1 ended with Volume: what ACEReadEntryEx, as
// the function programs built then call, fills.
struct EntryInfo21 {
    const char* Name;
    const char* VolumeName;
    const char* Comment;
    uint64_t PackedSize;
    uint64_t UnpackedSize;
    int64_t ModificationTime;
    uint32_t FileTime, Attributes, Flags, Crc32, CompressionType, CompressionQuality, SubMode,
        DictionarySize, Volume;
};
constexpr std::size_t kEntryInfo21 = sizeof(EntryInfo21);
static_assert(offsetof(ACEEntryInfo, Volume) == offsetof(EntryInfo21, Volume));
static_assert(offsetof(ACEEntryInfo, ExtractName) >= offsetof(EntryInfo21, Volume) + 4);

void fillEntryInfo(Archive& a, ACEEntryInfo& info) {
    const unace::Entry& e = *a.entry();
    const unace::FileHeader& h = e.header;
    std::memset(&info, 0, sizeof info);
    info.Name = e.name.c_str();
    info.VolumeName = e.volumePath.c_str();
    info.Comment = e.comment.c_str();
    info.PackedSize = e.packedTotal;
    info.UnpackedSize = h.origSize;
    info.ModificationTime = a.unixTime(h.time);
    info.FileTime = h.time;
    info.Attributes = h.attributes;
    if (h.isDirectory()) info.Flags |= ACE_ENTRY_DIRECTORY;
    if (h.encrypted()) info.Flags |= ACE_ENTRY_ENCRYPTED;
    if (a.solid()) info.Flags |= ACE_ENTRY_SOLID;
    // The entry as joined: it begins in an earlier volume only when the walk
    // started past its first piece, and goes on when it has more than one.
    if (h.continuesPrevious()) info.Flags |= ACE_ENTRY_CONTINUED_FROM;
    if (e.pieces.size() > 1) info.Flags |= ACE_ENTRY_CONTINUED_TO;
    info.Crc32 = h.crc;
    info.CompressionType = h.compType;
    info.CompressionQuality = h.quality;
    info.SubMode = h.params >> 4;
    info.DictionarySize = h.compType == 0 ? 0u : 1u << h.dictionaryBits();
    info.Volume = a.entryVolume();
    info.ExtractName = e.nameProblem ? nullptr : e.extractName.c_str();
    info.NameProblem = e.nameProblem;
}

}  // namespace

extern "C" {

UNACE_API ACEHandle ACEOpenArchive(ArchiveOpenRecord* record) {
    Archive::Settings s;
    // The record is read here before openWith() has checked it, hence the separate null test.
    if (record) {
        s.volumeCallback = record->ChangeVolumeCallback;
        s.progressCallback = record->ProcessDataCallback;
    }
    return openWith(record, s);
}

UNACE_API int32_t ACEReadHeader(ACEHandle handle, EntryHeaderRecord* header) {
    const std::shared_ptr<Archive> a = find(handle);
    if (!a || !header) return ACE_ERR_PARAM;
    return guarded([&]() -> int32_t {
        // The caller's record is written only after this succeeds, so on an error or at the end of
        // the archive it still holds the previous entry.
        const int32_t code = a->readHeader();
        if (code != ACE_OK) return code;
        const unace::Entry& e = *a->entry();
        copyText(header->ArchiveName, sizeof header->ArchiveName, e.volumePath);
        copyText(header->FileName, sizeof header->FileName, e.name);
        header->PackedSize = saturate32(e.packedTotal);
        header->UnpackedSize = saturate32(e.header.origSize);
        header->FileTime = e.header.time;
        // ExtraBuffer may be null or have size 0; copyText() then stores nothing and the comment
        // is lost without an error.
        copyText(header->ExtraBuffer, header->ExtraBufferSize, e.comment);
        return ACE_OK;
    });
}

UNACE_API int32_t ACEProcessFile(ACEHandle handle, int32_t operation, const char* dest_folder) {
    const std::shared_ptr<Archive> a = find(handle);
    if (!a) return ACE_ERR_PARAM;
    return guarded([&] { return a->process(operation, dest_folder); });
}

UNACE_API int32_t ACESetPassword(ACEHandle handle, const char* password) {
    const std::shared_ptr<Archive> a = find(handle);
    if (!a || a->closing()) return ACE_ERR_PARAM;
    a->setPassword(password);
    return ACE_OK;
}

UNACE_API int32_t ACECloseArchive(ACEHandle handle) {
    // The handle is gone at once; a call still running on the archive keeps
    // it alive and closes it when it returns.
    const std::shared_ptr<Archive> a = remove(handle);
    if (a) a->closeFromHost();
    return ACE_OK;
}

UNACE_API uint32_t ACEVersion(void) { return UNACE_VERSION; }

UNACE_API const char* ACEErrorString(int32_t code) {
    switch (code) {
    case ACE_OK: return "OK";
    case ACE_ERR_MEMORY: return "out of memory";
    case ACE_ERR_OPEN: return "archive or volume cannot be opened";
    case ACE_ERR_READ: return "read error";
    case ACE_ERR_NOT_ACE: return "not an ACE archive";
    case ACE_ERR_PRECHECK:
        return "the check before the run failed: no valid archive, no such folder, nothing "
               "selected or a run in progress";
    case ACE_ERR_BROKEN: return "broken or truncated archive";
    case ACE_ERR_UNSUPPORTED: return "unsupported method, version or dictionary size";
    case ACE_ERR_WRITE: return "write error (disk full?)";
    case ACE_ERR_CRC: return "CRC error: damaged data or wrong password";
    case ACE_ERR_CREATE: return "target file or folder cannot be created";
    case ACE_ERR_EXISTS: return "target file exists";
    case ACE_ERR_UNSAFE_NAME: return "unsafe name: leaves the destination or passes a link";
    case ACE_ERR_PARAM: return "bad handle, parameter or call order";
    case ACE_ERR_VOLUME: return "next volume missing or not the right one";
    case ACE_ERR_SOLID_CHAIN: return "an earlier entry of this solid archive failed";
    case ACE_ERR_FOLDER_DATA:
        return "a folder entry carries data: the folder is made, the data left";
    case ACE_END_ARCHIVE: return "end of archive";
    case ACE_ERR_PASSWORD_NEEDED: return "encrypted entry, a password is needed";
    case ACE_STOP: return "stopped by a callback";
    default: return "unknown error";
    }
}

UNACE_API ACEHandle ACEOpenArchiveEx(ArchiveOpenRecord* record, ACEChangeVolumeProcEx change_volume,
                                     ACEProcessDataProcEx process_data, void* user) {
    Archive::Settings s;
    // The plain callback fields of s stay unset, so whatever the record holds in its own callback
    // fields has no effect.
    s.volumeCallbackEx = change_volume;
    s.progressCallbackEx = process_data;
    s.user = user;
    return openWith(record, s);
}

UNACE_API int32_t ACEReadEntryInfo(ACEHandle handle, ACEEntryInfo* info, size_t info_size) {
    const std::shared_ptr<Archive> a = find(handle);
    if (!a || !info || info_size < kEntryInfo21) return ACE_ERR_PARAM;
    return guarded([&]() -> int32_t {
        const int32_t code = a->readHeader();
        if (code != ACE_OK) return code;
        ACEEntryInfo full;
        fillEntryInfo(*a, full);
        // The caller's record may be shorter (an older header): only its
        // bytes are written.
        std::memcpy(info, &full, info_size < sizeof full ? info_size : sizeof full);
        return ACE_OK;
    });
}

UNACE_API int32_t(ACEReadEntryEx)(ACEHandle handle, ACEEntryInfo* info) {
    return ACEReadEntryInfo(handle, info, kEntryInfo21);
}

UNACE_API int32_t ACEProcessFileEx(ACEHandle handle, int32_t operation, const char* dest_folder,
                                   uint32_t flags) {
    const std::shared_ptr<Archive> a = find(handle);
    if (!a) return ACE_ERR_PARAM;
    return guarded([&] { return a->process(operation, dest_folder, flags); });
}

UNACE_API int32_t ACEExtractToSink(ACEHandle handle, ACEWriteProc write, void* user) {
    const std::shared_ptr<Archive> a = find(handle);
    if (!a || !write) return ACE_ERR_PARAM;
    return guarded([&] {
        CallbackSink sink(write, user, *a);
        return a->decodeTo(sink);
    });
}

UNACE_API int32_t ACEExtractToMemory(ACEHandle handle, void* buffer, uint64_t size) {
    const std::shared_ptr<Archive> a = find(handle);
    if (!a || (!buffer && size > 0)) return ACE_ERR_PARAM;
    return guarded([&] {
        MemorySink sink(static_cast<std::uint8_t*>(buffer), size);
        return a->decodeTo(sink);
    });
}

UNACE_API const char* ACELastErrorText(ACEHandle handle) {
    // Handle 0 reads this thread's text, so a failed open in another thread cannot replace it.
    if (handle == 0) return t_openReason.c_str();
    const std::shared_ptr<Archive> a = find(handle);
    return a ? a->reason().c_str() : "";
}

UNACE_API uint64_t ACETellEntry(ACEHandle handle) {
    const std::shared_ptr<Archive> a = find(handle);
    return a ? a->tell() : UINT64_MAX;
}

UNACE_API int32_t ACESeekEntry(ACEHandle handle, uint64_t offset) {
    const std::shared_ptr<Archive> a = find(handle);
    if (!a) return ACE_ERR_PARAM;
    return guarded([&] { return a->seek(offset); });
}

}  // extern "C"
