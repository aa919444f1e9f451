// walk.h - one pass over an archive through the C interface, as a host does it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "unace.h"

namespace testace {

struct WalkResult {
    int32_t openResult = -1;
    std::string comment;
    std::vector<std::string> names;    // FileName of each entry read
    std::vector<std::string> volumes;  // ArchiveName of each entry read
    std::vector<int32_t> codes;        // ACEProcessFile result of each entry
    int32_t endCode = -1;              // the ACEReadHeader code that ended the walk
};

struct WalkOptions {
    uint32_t mode = ACE_OPEN_EXTRACT;
    int32_t operation = ACE_OP_TEST;
    const char* dest = nullptr;
    const char* password = nullptr;  // set right after the open
    const char* only = nullptr;  // set: only this entry gets `operation`, the others are skipped
    ACEChangeVolumeProc volumeCallback = nullptr;
    ACEProcessDataProc progressCallback = nullptr;
};

WalkResult walkArchive(const std::string& path, const WalkOptions& options);

}  // namespace testace
