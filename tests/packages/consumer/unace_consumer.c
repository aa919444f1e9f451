/* Lists an archive through the installed libunace: one line per entry,
 * "<unpacked size> <name>", then "entries: <n>". Exit status 1 on failure. */
#include <stdio.h>
#include <string.h>

#include "unace.h"

int main(int argc, char** argv) {
    static char comment[65535];
    ArchiveOpenRecord open_record;
    EntryHeaderRecord header;
    ACEHandle handle;
    int32_t code;
    int entries = 0;

    if (argc != 2) {
        fprintf(stderr, "usage: unace_consumer ARCHIVE\n");
        return 2;
    }
    memset(&open_record, 0, sizeof open_record);
    memset(&header, 0, sizeof header);
    open_record.ArchiveName = argv[1];
    open_record.OpenMode = ACE_OPEN_LIST;
    open_record.CommentBuffer = comment;
    open_record.CommentBufferSize = sizeof comment;
    handle = ACEOpenArchive(&open_record);
    if (open_record.OpenResult != ACE_OK) {
        fprintf(stderr, "cannot open %s: %d\n", argv[1], (int)open_record.OpenResult);
        ACECloseArchive(handle);
        return 1;
    }
    while ((code = ACEReadHeader(handle, &header)) == ACE_OK) {
        printf("%lu %s\n", (unsigned long)header.UnpackedSize, header.FileName);
        ++entries;
        code = ACEProcessFile(handle, ACE_OP_SKIP, NULL);
        if (code != ACE_OK) break;
    }
    ACECloseArchive(handle);
    printf("entries: %d\n", entries);
    return code == ACE_END_ARCHIVE && entries > 0 ? 0 : 1;
}
