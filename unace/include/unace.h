/*
 * unace.h - reading ACE 1.0 and 2.0 archives.
 *
 * The whole public interface of libunace: two records, five functions, the
 * open modes, the operation codes, the result codes and the two callbacks.
 * Usable from C and C++.
 *
 * Usage:
 *
 *     char comment[65535] = {0}, extra[65535] = {0};
 *     ArchiveOpenRecord open_rec;  memset(&open_rec, 0, sizeof open_rec);
 *     EntryHeaderRecord entry;     memset(&entry, 0, sizeof entry);
 *     open_rec.ArchiveName = "backup.ace";
 *     open_rec.OpenMode = ACE_OPEN_EXTRACT;
 *     open_rec.CommentBuffer = comment;
 *     open_rec.CommentBufferSize = sizeof comment;
 *     entry.ExtraBuffer = extra;
 *     entry.ExtraBufferSize = sizeof extra;
 *
 *     ACEHandle h = ACEOpenArchive(&open_rec);
 *     if (open_rec.OpenResult == ACE_OK) {
 *         int32_t code;
 *         while ((code = ACEReadHeader(h, &entry)) == ACE_OK) {
 *             code = ACEProcessFile(h, ACE_OP_EXTRACT, "/tmp/out");
 *             if (code == ACE_ERR_PASSWORD_NEEDED) {
 *                 ACESetPassword(h, "secret");
 *                 code = ACEProcessFile(h, ACE_OP_EXTRACT, "/tmp/out");
 *             }
 *             if (code != ACE_OK) break;
 *         }
 *     }
 *     ACECloseArchive(h);          (also after a failed open)
 *
 * Records are byte-packed in the order given below. Integers are 32-bit,
 * pointers pointer-sized; on a 32-bit build the records are exactly 95 and
 * 568 bytes. The caller zero-fills both records and keeps them, and the
 * buffers they point at, until the archive is closed.
 */
#ifndef UNACE_H
#define UNACE_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#if defined(UNACE_BUILDING)
#define UNACE_API __declspec(dllexport)
#elif defined(UNACE_STATIC)
#define UNACE_API
#else
#define UNACE_API __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define UNACE_API __attribute__((visibility("default")))
#else
#define UNACE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Open modes (ArchiveOpenRecord.OpenMode). */
#define ACE_OPEN_LIST 0    /* validity check and listing */
#define ACE_OPEN_EXTRACT 1 /* extraction and test */

/* Operations (ACEProcessFile). */
#define ACE_OP_SKIP 0            /* go past the entry */
#define ACE_OP_TEST 1            /* decode and check the CRC, write nothing */
#define ACE_OP_EXTRACT 2         /* extract; an existing target gives ACE_ERR_EXISTS */
#define ACE_OP_EXTRACT_REPLACE 3 /* extract, replacing an existing file */

/* Result codes. Anything not listed here is a general error.
 *
 * Two tiers: an entry that fails (7, 9, 10, 11, 12, 16, 131, 255, ...) leaves the
 * archive usable, ACEReadHeader goes on with the next entry. A broken
 * archive (3, 6, 14) ends the walk: ACEReadHeader returns that code, and
 * keeps returning it. Packed data that does not decode counts as a CRC
 * error (9), so does a wrong password. */
#define ACE_OK 0          /* go on */
#define ACE_ERR_MEMORY 1  /* out of memory */
#define ACE_ERR_OPEN 2    /* archive or volume cannot be opened (ACELastErrorText) */
#define ACE_ERR_READ 3    /* read error */
#define ACE_ERR_NOT_ACE 4 /* not an ACE archive, or not a regular file */
/* Not returned by the library: a host's check before a run failed (the
 * archive is not valid, the destination folder does not exist, nothing is
 * selected, a run is in progress). In the table of ACEErrorString with the others, so that every
 * program shows one text for it. */
#define ACE_ERR_PRECHECK 5
#define ACE_ERR_BROKEN 6       /* broken or truncated archive */
#define ACE_ERR_UNSUPPORTED 7  /* unknown method, version or dictionary */
#define ACE_ERR_WRITE 8        /* write error, e.g. disk full */
#define ACE_ERR_CRC 9          /* CRC error; wrong password after ACESetPassword */
#define ACE_ERR_CREATE 10      /* target file or folder cannot be created */
#define ACE_ERR_EXISTS 11      /* target file exists */
#define ACE_ERR_UNSAFE_NAME 12 /* entry name leaves the destination or passes a link */
#define ACE_ERR_PARAM 13       /* bad handle, operation or call order */
#define ACE_ERR_VOLUME 14      /* next volume missing or not the right one */
/* solid archive: an earlier entry failed, this one cannot be decoded */
#define ACE_ERR_SOLID_CHAIN 15
/* a folder entry carries data (a folder has none): the folder is made, the
 * data is neither decoded nor written; the walk goes on */
#define ACE_ERR_FOLDER_DATA 16
#define ACE_END_ARCHIVE 128         /* no further entry */
#define ACE_ERR_PASSWORD_NEEDED 131 /* entry is encrypted and no password is set */
#define ACE_STOP 255                /* a callback asked to stop */

/* Volume states (ChangeVolumeCallback).
 *
 * When an entry continues in a volume that is not there (or is not the next
 * volume of the set), the callback is asked with ACE_VOLUME_ASK and the name
 * the volume should have; a non-zero answer makes the library look again, 0
 * stops: ACEReadHeader then returns ACE_STOP. Without a callback, or after 64
 * questions in a row, it returns ACE_ERR_VOLUME. The volume the walk starts
 * with (at the first ACEReadHeader) and each volume the library moves on to
 * are reported with ACE_VOLUME_CONTINUE; 0 stops as well. A volume that
 * is there but cannot be opened (permissions, too many open files) gives
 * ACE_ERR_OPEN, with the reason in ACELastErrorText. The volumes are looked
 * up while ACEReadHeader joins the pieces of an entry, so that PackedSize
 * covers all of them; at most two volume files are open at a time. */
#define ACE_VOLUME_ASK 0      /* the volume is missing: ask the user, answer 0 to stop */
#define ACE_VOLUME_CONTINUE 1 /* the library goes on with this volume */

/* Callbacks: non-zero goes on, 0 stops. ProcessDataCallback is called
 * after each block of unpacked data (at most 256 KiB) of an entry that is
 * tested, extracted or, in a solid archive, decoded to be skipped, with a
 * running block number and the block's size; 0 stops the entry with
 * ACE_STOP and nothing of it is left on disk. Inside a callback,
 * ACEReadHeader and ACEProcessFile on the same handle return ACE_ERR_PARAM. */
typedef int32_t (*ACEChangeVolumeProc)(const char* volume_name, int32_t state);
typedef int32_t (*ACEProcessDataProc)(uint32_t data_block, int32_t size);

/* An open archive. 0 is never a valid handle; any value may be closed. */
typedef int32_t ACEHandle;

#pragma pack(push, 1)

typedef struct ArchiveOpenRecord {
    const char* ArchiveName; /* in: archive path */
    uint32_t OpenMode;       /* in: ACE_OPEN_LIST or ACE_OPEN_EXTRACT */
    int32_t OpenResult;      /* out: ACE_OK or a result code */
    uint8_t Reserved1[59];
    char* CommentBuffer;        /* in: buffer for the archive comment */
    uint32_t CommentBufferSize; /* in: its size */
    uint32_t CommentSize;       /* out: comment bytes stored, 0 = none */
    uint8_t Reserved2[4];
    ACEChangeVolumeProc ChangeVolumeCallback; /* in: or NULL */
    ACEProcessDataProc ProcessDataCallback;   /* in: or NULL */
} ArchiveOpenRecord;

typedef struct EntryHeaderRecord {
    char ArchiveName[260]; /* out: volume that holds the entry */
    char FileName[260];    /* out: entry name, UTF-8, '/' separated */
    uint8_t Reserved1[4];
    uint32_t PackedSize;   /* out: packed bytes, all pieces */
    uint32_t UnpackedSize; /* out */
    uint8_t Reserved2[4];
    uint32_t FileTime; /* out: DOS date and time */
    uint8_t Reserved3[12];
    char* ExtraBuffer;        /* in: buffer for the entry comment */
    uint32_t ExtraBufferSize; /* in: its size */
    uint8_t Reserved4[8];
} EntryHeaderRecord;

#pragma pack(pop)

#if UINTPTR_MAX == 0xFFFFFFFFu
#ifdef __cplusplus
static_assert(sizeof(ArchiveOpenRecord) == 95, "ArchiveOpenRecord is 95 bytes");
static_assert(sizeof(EntryHeaderRecord) == 568, "EntryHeaderRecord is 568 bytes");
#else
_Static_assert(sizeof(ArchiveOpenRecord) == 95, "ArchiveOpenRecord is 95 bytes");
_Static_assert(sizeof(EntryHeaderRecord) == 568, "EntryHeaderRecord is 568 bytes");
#endif
#endif

/* Opens an archive; OpenResult tells whether it worked (on failure the
 * handle is 0). Only a regular file is read: a FIFO, a device or a folder
 * gives ACE_ERR_NOT_ACE at once, without waiting for data. The archive comment, as UTF-8, goes to CommentBuffer (at most
 * CommentBufferSize - 1 bytes and a zero); CommentSize is the bytes stored.
 * ACE_OPEN_LIST allows only ACE_OP_SKIP and decodes nothing; ACE_OPEN_EXTRACT
 * allows all operations. */
UNACE_API ACEHandle ACEOpenArchive(ArchiveOpenRecord* record);
/* Reads the next entry into *header: ACE_OK, ACE_END_ARCHIVE or an error.
 * Names are UTF-8 with '/' separators, cut at 259 bytes (extraction uses the
 * whole name); sizes beyond 32 bits read 0xFFFFFFFF; PackedSize is the sum of
 * all pieces of a split entry. The entry comment goes to ExtraBuffer. */
UNACE_API int32_t ACEReadHeader(ACEHandle handle, EntryHeaderRecord* header);
/* Skips, tests or extracts the entry last read into dest_folder (NULL for
 * test and skip). Names are made relative (root, UNC prefix, drive letters
 * removed); a ".." component, a zero byte, a component longer than 255
 * bytes (ACEEntryInfo.NameProblem says which) or a symbolic link on the way
 * gives ACE_ERR_UNSAFE_NAME and nothing is written. A file appears under its name
 * only complete and with a matching CRC: it is written into an unnamed file
 * in the target's folder and linked into place, so a process killed
 * meanwhile leaves the old target intact and no other file (where the file
 * system has no unnamed files, a hidden temporary file takes its place). A
 * replaced file keeps its permission bits. The folders reached are kept
 * open until the archive is closed or another dest_folder is given.
 * Non-solid entries may be processed again (after ACESetPassword, or with
 * ACE_OP_EXTRACT_REPLACE after ACE_ERR_EXISTS); an entry of a solid archive
 * is decoded once. */
UNACE_API int32_t ACEProcessFile(ACEHandle handle, int32_t operation, const char* dest_folder);
/* Sets the password for the entries that follow, and for a retry of the
 * current one; NULL or "" clears it. Returns ACE_OK or ACE_ERR_PARAM. */
UNACE_API int32_t ACESetPassword(ACEHandle handle, const char* password);
/* Closes the archive and wipes the password; accepts any handle
 * ACEOpenArchive returned, 0 and unknown ones too. Returns ACE_OK. The
 * handle is unknown from then on. Called from inside a callback of a
 * running call on the same handle (or from another thread while one runs),
 * it returns at once and the close is done when that call returns: the call
 * ends with ACE_STOP at its next callback and leaves nothing of its entry. */
UNACE_API int32_t ACECloseArchive(ACEHandle handle);

/* ------------------------------------------------------------------------
 * The extended interface: for programs that embed the library. It stands
 * beside the five functions above, on the same handles, and changes nothing
 * of what they do.
 *
 * Threads: handles are independent of each other; two threads may each use
 * their own handles at the same time. One handle is used by one thread at a
 * time. The library keeps no mutable state outside its handles, apart from
 * the table of handles (locked) and each thread's reason for its last failed
 * open.
 *
 * A program that may write under a file-size limit (ulimit -f) should ignore
 * SIGXFSZ; a write beyond the limit then fails with ACE_ERR_WRITE and nothing
 * of the entry is left.
 * ------------------------------------------------------------------------ */

#define UNACE_VERSION_MAJOR 2
#define UNACE_VERSION_MINOR 2
#define UNACE_VERSION_PATCH 0
/* 0xMMmmpp, e.g. 0x020200 for 2.2.0. */
#define UNACE_VERSION \
    ((UNACE_VERSION_MAJOR << 16) | (UNACE_VERSION_MINOR << 8) | UNACE_VERSION_PATCH)

/* The version of the library the program runs with, as UNACE_VERSION. */
UNACE_API uint32_t ACEVersion(void);

/* A short English text for a result code ("CRC error: damaged data or wrong
 * password"): the one table of texts for every code above, ACE_ERR_PRECHECK
 * included; unknown codes get a text too. Never NULL, never to be freed.
 * Where a system call failed, ACELastErrorText(handle) has the details. */
UNACE_API const char* ACEErrorString(int32_t code);

/* The callbacks of ACEOpenArchiveEx: as ACEChangeVolumeProc and
 * ACEProcessDataProc, with the user pointer given at the open. */
typedef int32_t (*ACEChangeVolumeProcEx)(void* user, const char* volume_name, int32_t state);
typedef int32_t (*ACEProcessDataProcEx)(void* user, uint32_t data_block, int32_t size);

/* As ACEOpenArchive, with callbacks that carry `user`; the two callback
 * fields of the record are ignored. */
UNACE_API ACEHandle ACEOpenArchiveEx(ArchiveOpenRecord* record, ACEChangeVolumeProcEx change_volume,
                                     ACEProcessDataProcEx process_data, void* user);

/* ACEEntryInfo.Flags */
#define ACE_ENTRY_DIRECTORY 0x01 /* a folder */
#define ACE_ENTRY_ENCRYPTED 0x02 /* needs a password */
#define ACE_ENTRY_SOLID 0x04     /* decoded after the entries before it */
/* An entry split across volumes is read as one (PackedSize covers all
 * pieces, VolumeName is the volume of the first): CONTINUED_TO says it goes on
 * from VolumeName into later volumes; CONTINUED_FROM that its first piece read
 * begins in an earlier volume, which happens only to a walk started at a
 * later volume of a set (the entry cannot be decoded then). */
#define ACE_ENTRY_CONTINUED_FROM 0x08
#define ACE_ENTRY_CONTINUED_TO 0x10

/* One entry, in full. Not packed; pointers stay valid until the next
 * ACEReadHeader or ACEReadEntryEx on the handle, or its close. */
typedef struct ACEEntryInfo {
    const char* Name;       /* whole name, UTF-8, '/' separated, no cut */
    const char* VolumeName; /* volume that holds the entry's first piece */
    const char* Comment;    /* entry comment, UTF-8, "" if none */
    uint64_t PackedSize;    /* all pieces */
    uint64_t UnpackedSize;
    int64_t ModificationTime; /* Unix seconds (the DOS time read as local time) */
    uint32_t FileTime;        /* DOS date and time as stored */
    uint32_t Attributes;      /* DOS attributes as stored */
    uint32_t Flags;           /* ACE_ENTRY_... */
    uint32_t Crc32;           /* of the unpacked data */
    uint32_t CompressionType; /* 0 stored, 1 LZ77, 2 blocked */
    uint32_t CompressionQuality;
    uint32_t SubMode;        /* PARAMS above the dictionary code, as stored (0 as ACE writes it) */
    uint32_t DictionarySize; /* bytes; 0 for a stored entry */
    uint32_t Volume;         /* number of the volume of the first piece, 0 first */
    /* Since 2.2. Extraction's view of the name: the relative '/'-separated
     * path ACEProcessFile writes below the destination, as the bytes used on
     * disk (the stored bytes for archives of hosts that are taken to write
     * UTF-8, even where they are not valid UTF-8; Name shows those with
     * U+FFFD), "" for a folder entry that names the destination itself, NULL
     * when the name is refused. NameProblem is NULL for a usable name, else
     * a short English reason ("leaves the destination (..)"), the same text
     * wherever the refusal is shown. */
    const char* ExtractName;
    const char* NameProblem;
} ACEEntryInfo;

/* Reads the next entry as ACEReadHeader does (same results, same walk) and
 * fills the first `info_size` bytes of *info: sizeof(ACEEntryInfo) of the
 * header the program was built with, so that a program built against an
 * older, shorter ACEEntryInfo gets exactly its fields. A size below that of
 * version 2.1 gives ACE_ERR_PARAM. */
UNACE_API int32_t ACEReadEntryInfo(ACEHandle handle, ACEEntryInfo* info, size_t info_size);

/* ACEReadEntryInfo for the ACEEntryInfo of this header. The function of this
 * name (taken by its address, or bound by name at run time) fills the
 * fields of version 2.1 only, up to Volume. */
UNACE_API int32_t(ACEReadEntryEx)(ACEHandle handle, ACEEntryInfo* info);
#define ACEReadEntryEx(handle, info) ACEReadEntryInfo((handle), (info), sizeof(ACEEntryInfo))

/* ACEProcessFileEx flags. */
/* Writes the entry under the last component of its name directly in
 * dest_folder; folder entries write nothing and give ACE_OK. A refused name
 * is refused here too. */
#define ACE_EXTRACT_FLAT 0x01u
/* Only plain file calls, for programs run under a system-call filter: the
 * file is written to a named temporary file made with O_CREAT|O_EXCL in the
 * target's folder and renamed over the target, or removed on failure. No
 * unnamed file (O_TMPFILE), no linkat, no renameat2, no thread. An existing
 * target that appears while the entry is written can then be replaced. */
#define ACE_EXTRACT_PLAIN_CALLS 0x02u

/* ACEProcessFile with flags (ACE_EXTRACT_...); other bits give
 * ACE_ERR_PARAM. Without ACE_EXTRACT_PLAIN_CALLS the unnamed file of
 * ACEProcessFile is used, and wherever the system refuses O_TMPFILE, linkat
 * or renameat2 (EPERM, ENOSYS, EOPNOTSUPP, EINVAL: filters, containers,
 * file systems) the named temporary file takes its place, as with the flag.
 * The named temporary file is removed on every error. */
UNACE_API int32_t ACEProcessFileEx(ACEHandle handle, int32_t operation, const char* dest_folder,
                                   uint32_t flags);

/* Receives the unpacked bytes of ACEExtractToSink in blocks of at most
 * 256 KiB; non-zero goes on, 0 stops with ACE_STOP. */
typedef int32_t (*ACEWriteProc)(void* user, const void* data, size_t size);

/* Decodes the entry last read and hands its bytes to `write`. The bytes are
 * not verified until the call returns: only ACE_OK says the CRC matched; on
 * any other result the caller drops what it received. Passwords, solid
 * archives and repeated calls follow the rules of ACEProcessFile with
 * ACE_OP_TEST. */
UNACE_API int32_t ACEExtractToSink(ACEHandle handle, ACEWriteProc write, void* user);

/* Decodes the entry last read into `buffer`, `size` bytes of the caller's:
 * the entry's unpacked size or more. An entry of compression type 1 that
 * starts its chain (not solid, or the first of a solid archive) is decoded
 * straight into it, with no copy. Only ACE_OK says the
 * CRC matched; a buffer smaller than the entry gives ACE_ERR_WRITE (with
 * what fitted written). Otherwise as ACEExtractToSink. */
UNACE_API int32_t ACEExtractToMemory(ACEHandle handle, void* buffer, uint64_t size);

/* What failed and the operating system's reason, for the last failure to
 * open, read, create or write a file or folder on this handle ("cannot
 * create out/x/y.txt: Permission denied", "cannot open a.c01: Too many open
 * files"), or "" when the last failure had none. The path is the
 * destination given and the entry's path below it, or the volume's path. For handle 0: the reason the last ACEOpenArchive or
 * ACEOpenArchiveEx of this thread failed. Valid until the next call on the
 * handle. */
UNACE_API const char* ACELastErrorText(ACEHandle handle);

/* Where the walk of an archive stands: the offset in its volume at which the
 * next ACEReadHeader or ACEReadEntryInfo looks for an entry; UINT64_MAX for
 * a bad handle. With ACESeekEntry on other handles of the same archive, a
 * program walks the headers once and hands each entry to a thread that reads
 * only its own entries. */
UNACE_API uint64_t ACETellEntry(ACEHandle handle);
/* Moves the walk to `offset`, a value ACETellEntry gave on a handle of the
 * same archive: the next ACEReadHeader or ACEReadEntryInfo reads the entry
 * found there and the walk goes on from it. For archives of one volume that
 * are not solid (their entries decode on their own); others, an offset
 * outside the volume, or a call from inside a callback give ACE_ERR_PARAM. */
UNACE_API int32_t ACESeekEntry(ACEHandle handle, uint64_t offset);

#ifdef __cplusplus
}
#endif

#endif /* UNACE_H */
