/* Sixteen threads, each on its own handles: every thread walks the archive
 * with ACEReadEntryEx and, entry by entry in turn, decodes it into memory,
 * tests it with a progress callback that carries the thread's record, or
 * extracts it into its own folder (an entry of a solid archive is decoded
 * once). All threads must see the same bytes; the callbacks must
 * see their own thread's pointer only. Built with -fsanitize=thread, where
 * any race inside the library is a report and a failed run.
 *
 * usage: unace_threads SCRATCH_FOLDER ARCHIVE... */
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "unace.h"

#define THREADS 16
#define ROUNDS 4

typedef struct Worker {
    char** archives;
    int archiveCount;
    char dest[4096];
    pthread_t thread;
    int index;
    int entries;
    int failures;
    int foreign;  /* callbacks that saw another thread's pointer */
    uint32_t sum; /* over every byte the sink received */
    uint64_t bytes;
} Worker;

static __thread Worker* t_self;

static int32_t on_data(void* user, uint32_t block, int32_t size) {
    (void)block;
    (void)size;
    if (user != t_self) ++((Worker*)user)->foreign;
    return 1;
}

static int32_t on_volume(void* user, const char* name, int32_t state) {
    (void)name;
    (void)state;
    if (user != t_self) ++((Worker*)user)->foreign;
    return 1;
}

static int32_t sink(void* user, const void* data, size_t size) {
    Worker* w = (Worker*)user;
    const unsigned char* p = (const unsigned char*)data;
    size_t i;
    if (w != t_self) ++w->foreign;
    for (i = 0; i < size; ++i) w->sum = w->sum * 31u + p[i];
    w->bytes += size;
    return 1;
}

static void* run(void* arg) {
    Worker* w = (Worker*)arg;
    int round;
    t_self = w;
    for (round = 0; round < ROUNDS * w->archiveCount; ++round) {
        ArchiveOpenRecord rec;
        ACEEntryInfo info;
        ACEHandle h;
        int32_t code;
        int entry = 0;
        memset(&rec, 0, sizeof rec);
        rec.ArchiveName = w->archives[round % w->archiveCount];
        rec.OpenMode = ACE_OPEN_EXTRACT;
        h = ACEOpenArchiveEx(&rec, on_volume, on_data, w);
        if (rec.OpenResult != ACE_OK) {
            ++w->failures;
            ACECloseArchive(h);
            continue;
        }
        while ((code = ACEReadEntryEx(h, &info)) == ACE_OK) {
            ++w->entries;
            if (info.Flags & ACE_ENTRY_ENCRYPTED) continue;
            switch (entry++ % 3) {
            case 0: code = ACEExtractToSink(h, sink, w); break;
            case 1: code = ACEProcessFile(h, ACE_OP_TEST, NULL); break;
            default: code = ACEProcessFile(h, ACE_OP_EXTRACT_REPLACE, w->dest); break;
            }
            if (code != ACE_OK) ++w->failures;
            (void)ACELastErrorText(h);
        }
        if (code != ACE_END_ARCHIVE) ++w->failures;
        (void)ACEErrorString(code);
        ACECloseArchive(h);
    }
    return NULL;
}

int main(int argc, char** argv) {
    static Worker workers[THREADS];
    int i, bad = 0;
    if (argc < 3) {
        fprintf(stderr, "usage: unace_threads SCRATCH_FOLDER ARCHIVE...\n");
        return 2;
    }
    mkdir(argv[1], 0777);
    for (i = 0; i < THREADS; ++i) {
        workers[i].archives = argv + 2;
        workers[i].archiveCount = argc - 2;
        workers[i].index = i;
        snprintf(workers[i].dest, sizeof workers[i].dest, "%s/t%02d", argv[1], i);
        mkdir(workers[i].dest, 0777);
    }
    for (i = 0; i < THREADS; ++i)
        if (pthread_create(&workers[i].thread, NULL, run, &workers[i]) != 0) return 3;
    for (i = 0; i < THREADS; ++i) pthread_join(workers[i].thread, NULL);
    for (i = 0; i < THREADS; ++i) {
        const Worker* w = &workers[i];
        if (w->failures || w->foreign || w->entries == 0 || w->bytes == 0 ||
            w->sum != workers[0].sum || w->bytes != workers[0].bytes ||
            w->entries != workers[0].entries) {
            fprintf(stderr, "thread %d: %d failures, %d foreign callbacks, %d entries, %lu bytes\n",
                    i, w->failures, w->foreign, w->entries, (unsigned long)w->bytes);
            bad = 1;
        }
    }
    printf("%d threads x %d rounds, %d entries, %lu bytes each\n", THREADS, ROUNDS,
           workers[0].entries, (unsigned long)workers[0].bytes);
    return bad;
}
