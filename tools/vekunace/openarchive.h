// openarchive.h - an archive opened through the library's extended interface,
// with the buffers the open record points at.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "unace.h"

namespace vekunace {

class OpenArchive {
public:
    OpenArchive() : comment_(65535) {}
    ~OpenArchive() { close(); }
    OpenArchive(const OpenArchive&) = delete;
    OpenArchive& operator=(const OpenArchive&) = delete;

    // ACE_OK, or the result code with `reason` the system's reason if any.
    int32_t open(const std::string& path, uint32_t mode, ACEChangeVolumeProcEx volume,
                 ACEProcessDataProcEx data, void* user, std::string& reason);
    void close();

    ACEHandle handle() const { return handle_; }
    std::string comment() const { return std::string(comment_.data(), record_.CommentSize); }

private:
    std::vector<char> comment_;
    std::string path_;
    ArchiveOpenRecord record_{};
    ACEHandle handle_ = 0;
};

// The library's system reason for the last failure on `handle`, "" if none.
std::string lastErrorText(ACEHandle handle);

// The first volume of the set `path` belongs to when `path` is a later
// volume (x.c00 -> x.ace), else "".
std::string firstVolumeOf(const std::string& path);

// Whether `path` is a volume of a multi-volume set (it is a later volume,
// or a second volume lies beside it).
bool isMultiVolume(const std::string& path);

}  // namespace vekunace
