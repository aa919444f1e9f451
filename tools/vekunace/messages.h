// messages.h - what each result code of the library means to a user, and
// the exit status it leads to.
#pragma once

#include <cstdint>
#include <string>

namespace vekunace {

// The library's text for a result code (ACEErrorString), with a word on
// what to do where the tool has one.
std::string resultMessage(int32_t code);

// The system's reason for a failure as it follows a message: "" for none,
// else ": " and the reason, with a word on the limit when it is the limit
// of open files that was reached.
std::string reasonText(const std::string& reason);

// A result code and the system's reason, as a message says them. `ofEntry`:
// the failure of an entry being decoded, where running out of descriptors
// means a volume could not be opened again (the library closes the volumes
// it has left), and is told as such.
std::string failureText(int32_t code, const std::string& reason, bool ofEntry);

// Exit statuses; the man page and the README list them.
constexpr int kExitOk = 0;
constexpr int kExitEntries = 1;   // some entries failed (CRC, wrong password, unsafe name, ...)
constexpr int kExitUsage = 2;     // bad command line
constexpr int kExitPassword = 3;  // a password was needed and none was given
constexpr int kExitOpen = 4;      // archive missing or unreadable
constexpr int kExitBroken = 5;    // not an ACE archive, or broken
constexpr int kExitVolume = 6;    // a volume is missing
constexpr int kExitWrite = 7;     // write error, disk full
constexpr int kExitSignal = 128;  // + the signal number

// The exit status a result code of the library stands for.
int exitStatusFor(int32_t code);

// The most telling status of a run: the more serious of two.
class RunStatus {
public:
    void note(int status);
    void noteResult(int32_t code) { note(exitStatusFor(code)); }
    int value() const { return status_; }

private:
    int status_ = kExitOk;
};

}  // namespace vekunace
