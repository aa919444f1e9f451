/* Lists an archive through the installed libunace: one line per entry,
 * "<unpacked size> <name>", then "entries: <n>". Exit status 1 on failure.
 *
 * On the way it uses the extended interface as an embedding program does:
 * checks the library's version against the header's, opens the archive
 * twice at once with a different user pointer each (the two walks are
 * interleaved and each callback must get its own), reads every entry with
 * ACEReadEntryEx, decodes the first file into memory with ACEExtractToSink,
 * and prints the texts for a failure it provokes. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "unace.h"

typedef struct Walk {
    const char* label;
    int volumes; /* ACE_VOLUME_CONTINUE reports */
    int blocks;  /* progress reports */
    int foreign; /* reports that carried the other walk's pointer */
} Walk;

static Walk* g_expected_for_volumes;

static int32_t on_volume(void* user, const char* name, int32_t state) {
    Walk* w = (Walk*)user;
    (void)name;
    if (state == ACE_VOLUME_CONTINUE) ++w->volumes;
    if (g_expected_for_volumes && w != g_expected_for_volumes) ++w->foreign;
    return 1;
}

static int32_t on_data(void* user, uint32_t block, int32_t size) {
    (void)block;
    (void)size;
    ++((Walk*)user)->blocks;
    return 1;
}

typedef struct Memory {
    unsigned char* data;
    size_t size;
} Memory;

static int32_t to_memory(void* user, const void* data, size_t size) {
    Memory* m = (Memory*)user;
    unsigned char* grown = (unsigned char*)realloc(m->data, m->size + size + 1);
    if (!grown) return 0;
    memcpy(grown + m->size, data, size);
    m->data = grown;
    m->size += size;
    return 1;
}

static ACEHandle open_walk(const char* path, Walk* w) {
    ArchiveOpenRecord rec;
    ACEHandle h;
    memset(&rec, 0, sizeof rec);
    rec.ArchiveName = path;
    rec.OpenMode = ACE_OPEN_EXTRACT;
    h = ACEOpenArchiveEx(&rec, on_volume, on_data, w);
    if (rec.OpenResult != ACE_OK) {
        fprintf(stderr, "cannot open %s: %s (%s)\n", path, ACEErrorString(rec.OpenResult),
                ACELastErrorText(0));
        return 0;
    }
    return h;
}

int main(int argc, char** argv) {
    Walk first = {"first", 0, 0, 0}, second = {"second", 0, 0, 0};
    ACEHandle h1, h2;
    ACEEntryInfo e1, e2;
    int32_t c1 = ACE_OK, c2 = ACE_OK;
    int entries = 0, extracted = 0, ok = 1;
    Memory memory = {NULL, 0};
    uint32_t v = ACEVersion();
    char missing[4096];
    ArchiveOpenRecord rec;

    if (argc != 2) {
        fprintf(stderr, "usage: unace_consumer ARCHIVE\n");
        return 2;
    }
    printf("libunace %u.%u.%u\n", (unsigned)(v >> 16), (unsigned)((v >> 8) & 0xFF),
           (unsigned)(v & 0xFF));
    if (v >> 16 != UNACE_VERSION_MAJOR || v < (uint32_t)UNACE_VERSION) {
        fprintf(stderr, "library %06x older than the header %06x\n", (unsigned)v,
                (unsigned)UNACE_VERSION);
        return 1;
    }

    h1 = open_walk(argv[1], &first);
    h2 = open_walk(argv[1], &second);
    if (!h1 || !h2) return 1;
    for (;;) {
        g_expected_for_volumes = &first;
        if (c1 == ACE_OK) c1 = ACEReadEntryEx(h1, &e1);
        g_expected_for_volumes = &second;
        if (c2 == ACE_OK) c2 = ACEReadEntryEx(h2, &e2);
        g_expected_for_volumes = NULL;
        if (c1 != ACE_OK || c2 != ACE_OK) break;
        if (strcmp(e1.Name, e2.Name) != 0 || e1.UnpackedSize != e2.UnpackedSize) ok = 0;
        printf("%lu %s\n", (unsigned long)e1.UnpackedSize, e1.Name);
        ++entries;
        if (!extracted && !(e1.Flags & (ACE_ENTRY_DIRECTORY | ACE_ENTRY_ENCRYPTED)) &&
            e1.UnpackedSize > 0) {
            const int32_t code = ACEExtractToSink(h1, to_memory, &memory);
            if (code != ACE_OK || memory.size != e1.UnpackedSize) {
                fprintf(stderr, "%s: %s\n", e1.Name, ACEErrorString(code));
                ok = 0;
            } else {
                printf("extracted %s to memory: %lu bytes, CRC matched\n", e1.Name,
                       (unsigned long)memory.size);
            }
            extracted = 1;
        }
        if (ACEProcessFile(h2, ACE_OP_TEST, NULL) != ACE_OK && !(e2.Flags & ACE_ENTRY_ENCRYPTED))
            ok = 0;
    }
    free(memory.data);
    ACECloseArchive(h1);
    ACECloseArchive(h2);
    if (c1 != ACE_END_ARCHIVE || c2 != ACE_END_ARCHIVE) ok = 0;
    if (first.volumes < 1 || second.volumes < 1 || first.foreign || second.foreign) ok = 0;
    if (second.blocks == 0 || first.blocks == 0) ok = 0;
    printf("walks: %d and %d volume reports, %d and %d blocks\n", first.volumes, second.volumes,
           first.blocks, second.blocks);

    /* A failure, as a tool reports it. */
    if (strlen(argv[1]) + sizeof ".missing" > sizeof missing) return 2;
    strcpy(missing, argv[1]);
    strcat(missing, ".missing");
    memset(&rec, 0, sizeof rec);
    rec.ArchiveName = missing;
    if (ACEOpenArchiveEx(&rec, NULL, NULL, NULL) != 0 || rec.OpenResult != ACE_ERR_OPEN) ok = 0;
    printf("expected failure: %s (%s)\n", ACEErrorString(rec.OpenResult), ACELastErrorText(0));

    printf("entries: %d\n", entries);
    return ok && entries > 0 && extracted ? 0 : 1;
}
