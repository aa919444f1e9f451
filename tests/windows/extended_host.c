/* extended_host.c - a Windows program linked against unace.dll's import
 * library that uses the extended interface: the version check, the opens
 * with a user pointer, whole entry records, the bytes through a sink, and
 * extraction.
 *
 *     extended_host ARCHIVE DEST [PASSWORD]
 *
 * Exit status 0 when every entry's bytes came through the sink with ACE_OK
 * (as many as the record says) and every entry extracted with ACE_OK. */
#include <stdio.h>
#include <string.h>

#include "unace.h"

struct Walk {
    int volumes;
    uint64_t received;
};

static int32_t on_volume(void* user, const char* name, int32_t state) {
    (void)name;
    if (state == ACE_VOLUME_CONTINUE) ++((struct Walk*)user)->volumes;
    return state == ACE_VOLUME_CONTINUE;
}

static int32_t on_data(void* user, uint32_t block, int32_t size) {
    (void)user;
    (void)block;
    (void)size;
    return 1;
}

static int32_t sink(void* user, const void* data, size_t size) {
    (void)data;
    ((struct Walk*)user)->received += size;
    return 1;
}

static int run(const char* archive, const char* dest, const char* password, int to_disk) {
    static char comment[65535];
    ArchiveOpenRecord o;
    memset(&o, 0, sizeof o);
    o.ArchiveName = (char*)archive;
    o.OpenMode = ACE_OPEN_EXTRACT;
    o.CommentBuffer = comment;
    o.CommentBufferSize = sizeof comment;
    struct Walk w = {0, 0};
    ACEHandle h = ACEOpenArchiveEx(&o, on_volume, on_data, &w);
    if (o.OpenResult != ACE_OK) {
        printf("open: %s (%s)\n", ACEErrorString(o.OpenResult), ACELastErrorText(0));
        ACECloseArchive(h);
        return -1;
    }
    if (password) ACESetPassword(h, password);
    int failed = 0;
    ACEEntryInfo info;
    int32_t code;
    while ((code = ACEReadEntryEx(h, &info)) == ACE_OK) {
        int32_t r;
        if (to_disk) {
            r = ACEProcessFile(h, ACE_OP_EXTRACT, dest);
        } else {
            w.received = 0;
            r = ACEExtractToSink(h, sink, &w);
            if (r == ACE_OK && !(info.Flags & ACE_ENTRY_DIRECTORY) &&
                w.received != info.UnpackedSize) {
                printf("%s: %llu bytes, the record says %llu\n", info.Name,
                       (unsigned long long)w.received, (unsigned long long)info.UnpackedSize);
                r = ACE_ERR_BROKEN;
            }
        }
        printf("%s %s (%llu bytes, %08lx): %s\n", to_disk ? "extract" : "sink", info.Name,
               (unsigned long long)info.UnpackedSize, (unsigned long)info.Crc32,
               r == ACE_OK ? "ok" : ACEErrorString(r));
        if (r != ACE_OK) ++failed;
    }
    ACECloseArchive(h);
    if (code != ACE_END_ARCHIVE) {
        printf("walk ended: %s\n", ACEErrorString(code));
        return -1;
    }
    return failed;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: extended_host ARCHIVE DEST [PASSWORD]\n");
        return 2;
    }
    if ((ACEVersion() >> 16) != UNACE_VERSION_MAJOR) {
        fprintf(stderr, "unace.dll %lx, built for %x\n", (unsigned long)ACEVersion(),
                UNACE_VERSION);
        return 2;
    }
    const char* password = argc > 3 ? argv[3] : NULL;
    const int sunk = run(argv[1], argv[2], password, 0);
    const int written = run(argv[1], argv[2], password, 1);
    printf("sink: %d failed, extract: %d failed\n", sunk, written);
    return sunk == 0 && written == 0 ? 0 : 1;
}
