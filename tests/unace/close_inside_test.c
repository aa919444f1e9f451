/* A host that closes the handle from inside ProcessDataProc and then opens
 * folders of its own, which take any descriptor the close let go (and one
 * that closes it from inside the write callback of ACEExtractToSink, and
 * one that closes it from another thread while the callback waits). The call
 * that was running must end with ACE_STOP, write nothing of its entry (not
 * into the destination, not into the host's folders), and the handle must
 * be unknown afterwards. Built plain, with AddressSanitizer and with
 * ThreadSanitizer.
 *
 * usage: unace_close_inside SCRATCH_FOLDER ARCHIVE */
#define _XOPEN_SOURCE 700
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <pthread.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "unace.h"

/* Closes an archive handle while a call on it is still running, in three ways one after another:
   from the progress callback, from a sink, and from a second thread while the progress callback is
   held back. Each scenario opens the archive anew into g_handle, walks entries until its callback
   has run, and keeps the code of the call that was interrupted. In the two scenarios that extract
   to disk, file counts taken before and after show whether that call still wrote something. The
   call counters and flags are static and never reset, so each scenario can run just once in a
   process. */
#define HOST_FOLDERS 16

/* The progress callback gets no user pointer, so it reaches its handle through this static; closer
   reads it from its own thread. */
static ACEHandle g_handle;
static char g_other[4096];
static int g_folders[HOST_FOLDERS];
static int g_calls;
/* Result slot of regular_files, because nftw hands its callback no argument of the caller's. */
static int g_files;

static int32_t on_data(uint32_t block, int32_t size) {
    int i;
    (void)block;
    (void)size;
    /* Just the first call closes. The return of 1 asks to go on, so an ACE_STOP can come from the
       close alone. */
    if (g_calls++ == 0) {
        ACECloseArchive(g_handle);
        /* open takes the lowest free descriptor, so these opens first fill the numbers the close
           gave back; a call that went on using its old number would now land in g_other. */
        for (i = 0; i < HOST_FOLDERS; ++i) g_folders[i] = open(g_other, O_RDONLY | O_DIRECTORY);
    }
    return 1;
}

/* The same from inside the write callback of ACEExtractToSink. */
static int g_sink_calls;
static int32_t closing_sink(void* user, const void* data, size_t size) {
    (void)user;
    (void)data;
    (void)size;
    if (g_sink_calls++ == 0) ACECloseArchive(g_handle);
    return 1;
}

static int close_inside_sink(const char* archive) {
    ArchiveOpenRecord rec;
    ACEEntryInfo info;
    int32_t code = ACE_OK;
    memset(&rec, 0, sizeof rec);
    rec.ArchiveName = archive;
    rec.OpenMode = ACE_OPEN_EXTRACT;
    g_handle = ACEOpenArchiveEx(&rec, NULL, NULL, NULL);
    if (rec.OpenResult != ACE_OK) return 1;
    /* The counter is tested first: once the sink has run no further read happens, and code still
       holds what the interrupted call returned. */
    while (g_sink_calls == 0 && (code = ACEReadEntryEx(g_handle, &info)) == ACE_OK)
        code = ACEExtractToSink(g_handle, closing_sink, NULL);
    if (g_sink_calls == 0 || code != ACE_STOP) {
        fprintf(stderr, "closed inside the sink: the call returned %d, not ACE_STOP\n", code);
        return 1;
    }
    if (ACEReadEntryEx(g_handle, &info) != ACE_ERR_PARAM) {
        fprintf(stderr, "the handle closed inside the sink still works\n");
        return 1;
    }
    return 0;
}

/* Another thread closes the handle while the progress callback waits for
 * it: the close must not wait for the call (that would never end), and the
 * call stops as above. */
static pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t g_changed = PTHREAD_COND_INITIALIZER;
/* Both are written under g_lock and go from 0 to 1 once: g_inside when the callback has begun,
   g_closed when the close has returned. */
static int g_inside, g_closed;

static int32_t waiting_data(uint32_t block, int32_t size) {
    (void)block;
    (void)size;
    pthread_mutex_lock(&g_lock);
    if (!g_inside) {
        g_inside = 1;
        /* The wait gives g_lock back, which lets closer see g_inside and get on; the loops on both
           sides guard against spurious wakeups. */
        pthread_cond_broadcast(&g_changed);
        while (!g_closed) pthread_cond_wait(&g_changed, &g_lock);
    }
    pthread_mutex_unlock(&g_lock);
    return 1;
}

static void* closer(void* arg) {
    (void)arg;
    pthread_mutex_lock(&g_lock);
    while (!g_inside) pthread_cond_wait(&g_changed, &g_lock);
    pthread_mutex_unlock(&g_lock);
    /* Called without g_lock, while the callback still sits in its wait; g_closed follows only
       after the return, so the callback resumes on a closed handle. */
    ACECloseArchive(g_handle);
    pthread_mutex_lock(&g_lock);
    g_closed = 1;
    pthread_cond_broadcast(&g_changed);
    pthread_mutex_unlock(&g_lock);
    return NULL;
}

static int regular_files(const char* root);

static int close_from_another_thread(const char* archive, const char* dest) {
    ArchiveOpenRecord rec;
    EntryHeaderRecord entry;
    pthread_t thread;
    int32_t code = ACE_OK;
    int before = 0;
    memset(&rec, 0, sizeof rec);
    memset(&entry, 0, sizeof entry);
    rec.ArchiveName = archive;
    rec.OpenMode = ACE_OPEN_EXTRACT;
    rec.ProcessDataCallback = waiting_data;
    mkdir(dest, 0777);
    g_handle = ACEOpenArchive(&rec);
    if (rec.OpenResult != ACE_OK || pthread_create(&thread, NULL, closer, NULL) != 0) return 1;
    while (!g_inside && (code = ACEReadHeader(g_handle, &entry)) == ACE_OK) {
        code = ACEProcessFile(g_handle, ACE_OP_EXTRACT, dest);
        /* Counts what whole entries left before the callback ran: two empty files and then one
           with data give 2, and it must still be 2 after the stop. */
        if (!g_inside && code == ACE_OK) before = regular_files(dest);
    }
    pthread_join(thread, NULL);
    if (code != ACE_STOP || regular_files(dest) != before) {
        fprintf(stderr, "closed from another thread: code %d, %d files, %d before\n", code,
                regular_files(dest), before);
        return 1;
    }
    return 0;
}

static int count_file(const char* path, const struct stat* st, int kind, struct FTW* ftw) {
    (void)path;
    (void)ftw;
    /* nftw reports FTW_F for devices and sockets too, hence the look at the mode. */
    if (kind == FTW_F && S_ISREG(st->st_mode)) ++g_files;
    return 0;
}

static int regular_files(const char* root) {
    g_files = 0;
    nftw(root, count_file, 16, FTW_PHYS);
    return g_files;
}

int main(int argc, char** argv) {
    ArchiveOpenRecord rec;
    EntryHeaderRecord entry;
    char dest[4096];
    int32_t code = ACE_OK;
    int extracted = 0, bad = 0, i;
    if (argc != 3) {
        fprintf(stderr, "usage: unace_close_inside SCRATCH_FOLDER ARCHIVE\n");
        return 2;
    }
    mkdir(argv[1], 0777);
    snprintf(dest, sizeof dest, "%s/dest", argv[1]);
    snprintf(g_other, sizeof g_other, "%s/host", argv[1]);
    mkdir(dest, 0777);
    mkdir(g_other, 0777);
    /* Leftover files would upset the counts below; exit code 2 means the test could not run, 1
       that a check failed. */
    if (regular_files(dest) != 0 || regular_files(g_other) != 0) {
        fprintf(stderr, "%s: not empty\n", argv[1]);
        return 2;
    }

    memset(&rec, 0, sizeof rec);
    memset(&entry, 0, sizeof entry);
    rec.ArchiveName = argv[2];
    rec.OpenMode = ACE_OPEN_EXTRACT;
    rec.ProcessDataCallback = on_data;
    g_handle = ACEOpenArchive(&rec);
    if (rec.OpenResult != ACE_OK) {
        fprintf(stderr, "%s: cannot open (%d)\n", argv[2], rec.OpenResult);
        return 2;
    }
    while (g_calls == 0 && (code = ACEReadHeader(g_handle, &entry)) == ACE_OK) {
        code = ACEProcessFile(g_handle, ACE_OP_EXTRACT, dest);
        if (g_calls == 0 && code == ACE_OK && regular_files(dest) > extracted) ++extracted;
    }
    if (g_calls == 0) {
        fprintf(stderr, "no entry with data: the callback never ran\n");
        return 2;
    }
    if (code != ACE_STOP) {
        fprintf(stderr, "the interrupted call returned %d, not ACE_STOP\n", code);
        bad = 1;
    }
    if (regular_files(dest) != extracted) {
        fprintf(stderr, "%s: %d files, %d were extracted before the close\n", dest,
                regular_files(dest), extracted);
        bad = 1;
    }
    if (regular_files(g_other) != 0) {
        fprintf(stderr, "%s: the entry landed in the host's folder\n", g_other);
        bad = 1;
    }
    if (ACEReadHeader(g_handle, &entry) != ACE_ERR_PARAM ||
        ACEProcessFile(g_handle, ACE_OP_TEST, NULL) != ACE_ERR_PARAM ||
        ACESetPassword(g_handle, "x") != ACE_ERR_PARAM) {
        fprintf(stderr, "the closed handle still works\n");
        bad = 1;
    }
    if (ACECloseArchive(g_handle) != ACE_OK) bad = 1;
    if (close_inside_sink(argv[2]) != 0) bad = 1;
    /* A destination of its own, since the files of the first pass would already be in the way in
       the old one. */
    snprintf(dest, sizeof dest, "%s/dest-thread", argv[1]);
    if (close_from_another_thread(argv[2], dest) != 0) bad = 1;
    for (i = 0; i < HOST_FOLDERS; ++i)
        if (g_folders[i] >= 0) close(g_folders[i]);
    printf("closed inside the callback of entry \"%s\": code %d, %d files before\n", entry.FileName,
           code, extracted);
    return bad;
}
