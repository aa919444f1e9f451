// api.cpp - the five C functions and the table of open archives.
//
// A handle is a small positive integer naming one entry of the table; 0 is
// never handed out, so a failed open returns 0 and closing 0 is harmless.
// The table holds shared pointers: a call in progress keeps its archive
// alive even if a callback closes the handle meanwhile.
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>

#include "archive.h"
#include "unace.h"

namespace {

using unace::Archive;

std::mutex g_lock;
std::map<ACEHandle, std::shared_ptr<Archive>> g_open;
ACEHandle g_next = 1;

ACEHandle insert(std::shared_ptr<Archive> archive) {
    std::lock_guard<std::mutex> guard(g_lock);
    while (g_next <= 0 || g_open.count(g_next)) g_next = g_next <= 0 ? 1 : g_next + 1;
    const ACEHandle h = g_next++;
    if (g_next == INT32_MAX) g_next = 1;
    g_open.emplace(h, std::move(archive));
    return h;
}

std::shared_ptr<Archive> find(ACEHandle h) {
    std::lock_guard<std::mutex> guard(g_lock);
    const auto it = g_open.find(h);
    return it == g_open.end() ? nullptr : it->second;
}

std::shared_ptr<Archive> remove(ACEHandle h) {
    std::lock_guard<std::mutex> guard(g_lock);
    const auto it = g_open.find(h);
    if (it == g_open.end()) return nullptr;
    std::shared_ptr<Archive> a = std::move(it->second);
    g_open.erase(it);
    return a;
}

// Copies UTF-8 text into a buffer of `size` bytes, cut at a character
// boundary so that at most size - 1 bytes and a zero are stored. Returns the
// bytes stored.
std::size_t copyText(char* dst, std::size_t size, const std::string& text) {
    if (!dst || size == 0) return 0;
    std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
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

std::uint32_t saturate32(std::uint64_t v) {
    return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(v);
}

}  // namespace

extern "C" {

UNACE_API ACEHandle ACEOpenArchive(ArchiveOpenRecord* record) {
    if (!record) return 0;
    record->CommentSize = 0;
    if (record->CommentBuffer && record->CommentBufferSize) record->CommentBuffer[0] = '\0';
    if (!record->ArchiveName) {
        record->OpenResult = ACE_ERR_PARAM;
        return 0;
    }
    Archive::Settings s;
    s.path = record->ArchiveName;
    s.mode = record->OpenMode;
    s.volumeCallback = record->ChangeVolumeCallback;
    s.progressCallback = record->ProcessDataCallback;
    std::unique_ptr<Archive> archive;
    record->OpenResult = guarded([&] { return Archive::open(s, archive); });
    if (record->OpenResult != ACE_OK) return 0;
    record->CommentSize = static_cast<std::uint32_t>(
        copyText(record->CommentBuffer, record->CommentBufferSize, archive->comment()));
    return insert(std::shared_ptr<Archive>(std::move(archive)));
}

UNACE_API int32_t ACEReadHeader(ACEHandle handle, EntryHeaderRecord* header) {
    const std::shared_ptr<Archive> a = find(handle);
    if (!a || !header) return ACE_ERR_PARAM;
    return guarded([&]() -> int32_t {
        const int32_t code = a->readHeader();
        if (code != ACE_OK) return code;
        const unace::Entry& e = *a->entry();
        copyText(header->ArchiveName, sizeof header->ArchiveName, e.volumePath);
        copyText(header->FileName, sizeof header->FileName, e.name);
        header->PackedSize = saturate32(e.packedTotal);
        header->UnpackedSize = saturate32(e.header.origSize);
        header->FileTime = e.header.time;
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
    if (!a) return ACE_ERR_PARAM;
    a->setPassword(password);
    return ACE_OK;
}

UNACE_API int32_t ACECloseArchive(ACEHandle handle) {
    const std::shared_ptr<Archive> a = remove(handle);
    if (!a) return ACE_OK;
    a->close();
    return ACE_OK;
}

}  // extern "C"
