// terminal.h - everything vekunace says to or asks of a person: questions,
// the no-echo password prompt, the progress bar, and text from the archive
// made harmless for a terminal.
#pragma once

#include <cstdint>
#include <string>

namespace vekunace {

// True when a person can answer: standard input is a terminal.
bool interactive();

// Prints `prompt` on stderr and reads one line from standard input; empty
// on end of input.
std::string askLine(const std::string& prompt);

// The same without echo; the caller wipes the result.
std::string askPassword(const std::string& prompt);

// Archive text (names, comments) for a terminal: control characters and
// escape sequences become visible caret notation (^[), CR LF becomes LF.
std::string safeText(const std::string& text);

// A one-line progress bar on stderr, drawn only when stderr is a terminal.
class ProgressBar {
public:
    void start(const std::string& name, std::uint32_t total);
    void advance(std::int32_t bytes);
    void finish();

private:
    bool active_ = false;
    std::string name_;
    std::uint64_t total_ = 0, done_ = 0;
    int lastPercent_ = -1;
};

}  // namespace vekunace
