// faults.h - damage made on purpose, for a reader's bad-input tests.
#pragma once

#include "acewriter/acewriter.h"

#include <cstdint>
#include <vector>

namespace acewriter {

// Applies a fault to a serialised file header. Returns true when nothing
// may follow the header (the volume ends there).
bool applyFault(Fault fault, std::vector<std::uint8_t>& header, bool wide);

}  // namespace acewriter
