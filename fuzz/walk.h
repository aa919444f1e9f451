// walk.h - one pass over an archive through the C interface, as a host
// would make it; the three fuzz targets differ in the operation.
#pragma once

#include <cstdint>
#include <string>

namespace vekfuzz {

// The password tried when an entry asks for one. Writer-made seeds use it.
inline constexpr const char* kPassword = "1234";

enum class Pass {
    Open,     // ACE_OPEN_LIST, every header read, every entry skipped
    Test,     // ACE_OPEN_EXTRACT, every entry tested
    Extract,  // ACE_OPEN_EXTRACT, every entry extracted into dest
    Sink,     // ACEOpenArchiveEx, ACEReadEntryEx, every entry decoded by ACEExtractToSink
};

// Walks the archive whose first volume is `path`. An entry that asks for a
// password is processed again with kPassword set, so the cipher runs;
// an existing target is replaced on a second try. Aborts when a result
// code is outside what the interface promises.
void walk(const std::string& path, Pass pass, const std::string& dest);

}  // namespace vekfuzz
