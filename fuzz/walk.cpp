// walk.cpp - a host's pass over an archive, with the interface's promises
// checked on the way.
#include "walk.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "unace.h"

namespace vekfuzz {

namespace {

[[noreturn]] void broken(const char* what, int32_t code) {
    std::fprintf(stderr, "vekfuzz: %s returned %d\n", what, static_cast<int>(code));
    std::fflush(stderr);
    std::abort();
}

bool knownCode(int32_t c) {
    return (c >= ACE_OK && c <= ACE_ERR_SOLID_CHAIN && c != 5) || c == ACE_END_ARCHIVE ||
           c == ACE_ERR_PASSWORD_NEEDED || c == ACE_STOP;
}

int32_t onVolume(const char*, int32_t state) { return state == ACE_VOLUME_CONTINUE ? 1 : 0; }

int32_t onData(uint32_t, int32_t size) {
    if (size <= 0 || size > 256 * 1024) broken("progress block size", size);
    return 1;
}

}  // namespace

void walk(const std::string& path, Pass pass, const std::string& dest) {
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
        case Pass::Open: r = ACEProcessFile(h, ACE_OP_SKIP, nullptr); break;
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
