/* classic_host.c - a Windows program of the classic kind: it loads
 * unace.dll at run time and binds the five functions by name, as hosts
 * written for the original library do, then tests and extracts one archive.
 *
 *     classic_host ARCHIVE DEST [PASSWORD]
 *
 * Prints one line per entry and operation; exit status 0 when every entry
 * tested and extracted with ACE_OK and the walk reached ACE_END_ARCHIVE. */
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include "unace.h"

typedef ACEHandle (*OpenFn)(ArchiveOpenRecord*);
typedef int32_t (*ReadHeaderFn)(ACEHandle, EntryHeaderRecord*);
typedef int32_t (*ProcessFn)(ACEHandle, int32_t, const char*);
typedef int32_t (*SetPasswordFn)(ACEHandle, const char*);
typedef int32_t (*CloseFn)(ACEHandle);

static OpenFn open_archive;
static ReadHeaderFn read_header;
static ProcessFn process_file;
static SetPasswordFn set_password;
static CloseFn close_archive;

static char comment[65535];
static char extra[65535];
static int volumes_seen;

static int32_t on_volume(const char* name, int32_t state) {
    if (state == ACE_VOLUME_CONTINUE) ++volumes_seen;
    (void)name;
    return state == ACE_VOLUME_CONTINUE; /* nobody to ask for a missing one */
}

static int32_t on_data(uint32_t block, int32_t size) {
    (void)block;
    (void)size;
    return 1;
}

/* One walk over the archive with `operation`; returns the number of
 * entries that did not give ACE_OK, or -1 when the walk broke off. */
static int walk(const char* archive, int32_t operation, const char* dest, const char* password) {
    ArchiveOpenRecord o;
    EntryHeaderRecord e;
    memset(&o, 0, sizeof o);
    memset(&e, 0, sizeof e);
    o.ArchiveName = (char*)archive;
    o.OpenMode = ACE_OPEN_EXTRACT;
    o.CommentBuffer = comment;
    o.CommentBufferSize = sizeof comment;
    o.ChangeVolumeCallback = on_volume;
    o.ProcessDataCallback = on_data;
    e.ExtraBuffer = extra;
    e.ExtraBufferSize = sizeof extra;
    ACEHandle h = open_archive(&o);
    if (o.OpenResult != ACE_OK) {
        printf("open: %d\n", (int)o.OpenResult);
        close_archive(h);
        return -1;
    }
    int failed = 0;
    int32_t code;
    while ((code = read_header(h, &e)) == ACE_OK) {
        int32_t r = process_file(h, operation, dest);
        if (r == ACE_ERR_PASSWORD_NEEDED && password) {
            set_password(h, password);
            r = process_file(h, operation, dest);
        }
        printf("%s %s: %d\n", operation == ACE_OP_TEST ? "test" : "extract", e.FileName, (int)r);
        if (r != ACE_OK) ++failed;
    }
    close_archive(h);
    if (code != ACE_END_ARCHIVE) {
        printf("walk ended with %d\n", (int)code);
        return -1;
    }
    return failed;
}

/* A function of the DLL by name, in the generic function pointer type that
 * converts to any other. */
static void (*bind_function(HMODULE dll, const char* name))(void) {
    return (void (*)(void))GetProcAddress(dll, name);
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: classic_host ARCHIVE DEST [PASSWORD]\n");
        return 2;
    }
    HMODULE dll = LoadLibraryA("unace.dll");
    if (!dll) {
        fprintf(stderr, "unace.dll: cannot load (%lu)\n", (unsigned long)GetLastError());
        return 2;
    }
    open_archive = (OpenFn)bind_function(dll, "ACEOpenArchive");
    read_header = (ReadHeaderFn)bind_function(dll, "ACEReadHeader");
    process_file = (ProcessFn)bind_function(dll, "ACEProcessFile");
    set_password = (SetPasswordFn)bind_function(dll, "ACESetPassword");
    close_archive = (CloseFn)bind_function(dll, "ACECloseArchive");
    if (!open_archive || !read_header || !process_file || !set_password || !close_archive) {
        fprintf(stderr, "unace.dll: a function is missing\n");
        return 2;
    }
    printf("records: %u and %u bytes\n", (unsigned)sizeof(ArchiveOpenRecord),
           (unsigned)sizeof(EntryHeaderRecord));
    const char* password = argc > 3 ? argv[3] : NULL;
    const int tested = walk(argv[1], ACE_OP_TEST, NULL, password);
    const int extracted = walk(argv[1], ACE_OP_EXTRACT, argv[2], password);
    printf("tested: %d failed, extracted: %d failed, volumes: %d\n", tested, extracted,
           volumes_seen);
    FreeLibrary(dll);
    return tested == 0 && extracted == 0 ? 0 : 1;
}
