// messages.cpp - result codes as text (the library's, with what they mean
// here) and as exit status.
#include "messages.h"

#include <cerrno>
#include <cstring>

#include "unace.h"

namespace vekunace {

std::string resultMessage(int32_t code) {
    std::string text = ACEErrorString(code);
    // What the code means for a run of this tool.
    if (code == ACE_ERR_PASSWORD_NEEDED) text += " (--password-file, VEKUNACE_PASSWORD or -p)";
    if (code == ACE_ERR_EXISTS) text += ", not overwritten";
    return text;
}

std::string reasonText(const std::string& reason) {
    if (reason.empty()) return "";
    std::string text = ": " + reason;
    if (reason.find(std::strerror(EMFILE)) != std::string::npos)
        text += " (the limit of open files of this process, ulimit -n)";
    else if (reason.find(std::strerror(ENFILE)) != std::string::npos)
        text += " (the limit of open files of the system)";
    return text;
}

std::string failureText(int32_t code, const std::string& reason, bool ofEntry) {
    const std::string emfile = std::strerror(EMFILE), enfile = std::strerror(ENFILE);
    const bool limit =
        reason.find(emfile) != std::string::npos || reason.find(enfile) != std::string::npos;
    // Out of descriptors while an entry is decoded: a volume opened again.
    if ((code == ACE_ERR_READ || code == ACE_ERR_OPEN) && limit && ofEntry) {
        const std::size_t colon = reason.rfind(": ");
        if (reason.rfind("cannot open ", 0) == 0 && colon != std::string::npos)
            return reason.substr(0, colon) + " again" + reasonText(reason.substr(colon + 2));
        return "cannot open the archive again" + reasonText(reason);
    }
    return resultMessage(code) + reasonText(reason);
}

// ACE_ERR_CRC, ACE_ERR_EXISTS and ACE_ERR_UNSAFE_NAME have no case here and reach the default,
// kExitEntries; so do ACE_ERR_MEMORY and ACE_STOP.
int exitStatusFor(int32_t code) {
    switch (code) {
    case ACE_OK:
    case ACE_END_ARCHIVE: return kExitOk;
    case ACE_ERR_OPEN:
    case ACE_ERR_READ: return kExitOpen;
    case ACE_ERR_NOT_ACE:
    case ACE_ERR_BROKEN:
    case ACE_ERR_UNSUPPORTED: return kExitBroken;
    case ACE_ERR_VOLUME: return kExitVolume;
    case ACE_ERR_WRITE:
    case ACE_ERR_CREATE: return kExitWrite;
    case ACE_ERR_PASSWORD_NEEDED: return kExitPassword;
    default: return kExitEntries;
    }
}

namespace {

// Higher is more serious: a signal, then what stopped the whole run, then
// what failed entries.
int rank(int status) {
    // All signal statuses share one rank, so the first one noted stays.
    if (status >= kExitSignal) return 100;
    switch (status) {
    case kExitUsage: return 90;
    case kExitOpen: return 80;
    case kExitBroken: return 70;
    case kExitVolume: return 60;
    case kExitWrite: return 50;
    case kExitPassword: return 40;
    case kExitEntries: return 30;
    default: return 0;
    }
}

}  // namespace

void RunStatus::note(int status) {
    // A tie keeps the earlier status. After kExitWrite (7, rank 50), kExitOpen (4, rank 80) still
    // takes over although its number is smaller.
    if (rank(status) > rank(status_)) status_ = status;
}

}  // namespace vekunace
