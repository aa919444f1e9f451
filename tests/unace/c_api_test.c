/* A C host: the header compiles as C and the five functions link. Lists an
 * archive and tests it; exits 0 when every entry tested fine. */
#include <stdio.h>
#include <string.h>

#include "unace.h"

/* Opens the archive named on the command line, tests its entries in turn and closes it, while the
   data callback counts blocks here so that the exit status also depends on data having been
   delivered. */
static int32_t blocks;

static int32_t on_data(uint32_t data_block, int32_t size) {
    (void)data_block;
    (void)size;
    ++blocks;
    return 1;
}

int main(int argc, char** argv) {
    static char comment[65535], extra[65535];
    ArchiveOpenRecord open_rec;
    EntryHeaderRecord entry;
    ACEHandle h;
    int32_t code;
    int entries = 0, failed = 0;

    if (argc != 2) return 2;
    memset(&open_rec, 0, sizeof open_rec);
    memset(&entry, 0, sizeof entry);
    open_rec.ArchiveName = argv[1];
    open_rec.OpenMode = ACE_OPEN_EXTRACT;
    open_rec.CommentBuffer = comment;
    open_rec.CommentBufferSize = sizeof comment;
    open_rec.ProcessDataCallback = on_data;
    entry.ExtraBuffer = extra;
    entry.ExtraBufferSize = sizeof extra;

    h = ACEOpenArchive(&open_rec);
    if (open_rec.OpenResult != ACE_OK) {
        ACECloseArchive(h);
        return 3;
    }
    /* Any code but ACE_OK ends the loop; the last line tells the normal end from an error. */
    while ((code = ACEReadHeader(h, &entry)) == ACE_OK) {
        ++entries;
        if (ACEProcessFile(h, ACE_OP_TEST, NULL) != ACE_OK) ++failed;
    }
    ACECloseArchive(h);
    printf("%d entries, %d failed, %d blocks\n", entries, failed, (int)blocks);
    /* An empty archive or one without data blocks also gives 1; 2 means wrong arguments, 3 a
       failed open. */
    return code == ACE_END_ARCHIVE && entries > 0 && failed == 0 && blocks > 0 ? 0 : 1;
}
