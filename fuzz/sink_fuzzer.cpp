// sink_fuzzer - walks an archive with the extended interface (user
// pointers, full entry records) and decodes every entry into memory, so
// the decoders, the cipher and the record's promises are checked together.
#include <cstddef>
#include <cstdint>

#include "scratch.h"
#include "walk.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vekfuzz::Scratch& s = vekfuzz::Scratch::get();
    vekfuzz::walk(s.writeInput(data, size), vekfuzz::Pass::Sink, "");
    s.checkAndClear();
    return 0;
}
