// walk.cpp - a full pass over an archive through the C interface.
#include "walk.h"

#include <cstring>

namespace testace {

// Opens an archive, reads its entry headers one after another, passes each entry to ACEProcessFile
// and gathers the results in one WalkResult. A failed open returns early, with endCode still at
// -1. Entry errors are recorded without leaving the loop, so the walk lasts until ACEReadHeader
// returns something other than ACE_OK.
WalkResult walkArchive(const std::string& path, const WalkOptions& o) {
    WalkResult r;
    std::vector<char> comment(65535), extra(65535);
    ArchiveOpenRecord open;
    std::memset(&open, 0, sizeof open);
    EntryHeaderRecord entry;
    std::memset(&entry, 0, sizeof entry);
    // The records hold raw pointers into path, comment and extra, so these must live until the
    // archive is closed.
    open.ArchiveName = path.c_str();
    open.OpenMode = o.mode;
    open.CommentBuffer = comment.data();
    open.CommentBufferSize = static_cast<uint32_t>(comment.size());
    open.ChangeVolumeCallback = o.volumeCallback;
    open.ProcessDataCallback = o.progressCallback;
    entry.ExtraBuffer = extra.data();
    entry.ExtraBufferSize = static_cast<uint32_t>(extra.size());

    const ACEHandle h = ACEOpenArchive(&open);
    r.openResult = open.OpenResult;
    if (open.OpenResult != ACE_OK) {
        ACECloseArchive(h);
        return r;
    }
    r.comment.assign(comment.data(), open.CommentSize);
    if (o.password) ACESetPassword(h, o.password);
    int32_t code;
    while ((code = ACEReadHeader(h, &entry)) == ACE_OK) {
        r.names.emplace_back(entry.FileName);
        r.volumes.emplace_back(entry.ArchiveName);
        const bool wanted = !o.only || std::strcmp(o.only, entry.FileName) == 0;
        r.codes.push_back(ACEProcessFile(h, wanted ? o.operation : ACE_OP_SKIP, o.dest));
    }
    r.endCode = code;
    ACECloseArchive(h);
    return r;
}

}  // namespace testace
