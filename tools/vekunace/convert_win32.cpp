// convert_win32.cpp - conversion in the Windows build: libarchive, which
// writes the output formats, is not there for Windows, so every output
// refuses to open with the same words the command line gives for `c`.
#include "convert.h"

namespace vekunace {

const char kNoConversion[] = "conversion (c) is not part of the Windows build: it needs libarchive";

bool OutputFile::create(const std::string& /*path*/, std::string& error) {
    error = kNoConversion;
    return false;
}

bool OutputFile::commit(std::string& error) {
    error = kNoConversion;
    return false;
}

void OutputFile::discard() {}

ConvertOutput::ConvertOutput() = default;
ConvertOutput::~ConvertOutput() = default;

bool ConvertOutput::open(Format, int, const std::string&, unsigned, std::string& error) {
    error = kNoConversion;
    return false;
}

std::string ConvertOutput::errorText() const { return kNoConversion; }

bool ConvertOutput::addDirectory(const std::string&, std::int64_t, std::uint32_t,
                                 std::string& error) {
    error = kNoConversion;
    return false;
}

bool ConvertOutput::addFile(const std::string&, std::int64_t, std::uint32_t, Spool&,
                            std::string& error) {
    error = kNoConversion;
    return false;
}

bool ConvertOutput::beginFile(const std::string&, std::int64_t, std::uint32_t, std::uint64_t,
                              std::string& error) {
    error = kNoConversion;
    return false;
}

bool ConvertOutput::write(const void*, std::size_t) { return false; }

bool ConvertOutput::endFile(std::string& error) {
    error = kNoConversion;
    return false;
}

bool ConvertOutput::close(std::string& error) {
    error = kNoConversion;
    return false;
}

void ConvertOutput::abandon() {}

}  // namespace vekunace
