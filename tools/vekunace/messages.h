// messages.h - what each result code of the library means to a user.
#pragma once

#include <cstdint>
#include <string>

namespace vekunace {

std::string resultMessage(int32_t code);

}  // namespace vekunace
