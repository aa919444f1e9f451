// open_fuzzer - opens an archive and walks its headers without decoding.
#include <cstddef>
#include <cstdint>

#include "scratch.h"
#include "walk.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vekfuzz::Scratch& s = vekfuzz::Scratch::get();
    vekfuzz::walk(s.writeInput(data, size), vekfuzz::Pass::Open, "");
    s.checkAndClear();
    return 0;
}
