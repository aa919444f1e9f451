// test_fuzzer - tests every entry of an archive, encrypted ones with a
// password, so the decoders and the cipher run on every input.
#include <cstddef>
#include <cstdint>

#include "scratch.h"
#include "walk.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vekfuzz::Scratch& s = vekfuzz::Scratch::get();
    vekfuzz::walk(s.writeInput(data, size), vekfuzz::Pass::Test, "");
    s.checkAndClear();
    return 0;
}
