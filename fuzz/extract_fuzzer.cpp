// extract_fuzzer - extracts every entry into a scratch folder and checks
// afterwards that nothing was written outside it.
#include <cstddef>
#include <cstdint>

#include "scratch.h"
#include "walk.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vekfuzz::Scratch& s = vekfuzz::Scratch::get();
    vekfuzz::walk(s.writeInput(data, size), vekfuzz::Pass::Extract, s.freshDestination());
    s.checkAndClear();
    return 0;
}
