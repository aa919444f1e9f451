// messages.cpp - result codes as text and as exit status.
#include "messages.h"

#include <cerrno>
#include <cstring>

#include "unace.h"

namespace vekunace {

std::string resultMessage(int32_t code) {
    switch (code) {
    case ACE_OK: return "OK";
    case ACE_ERR_MEMORY: return "out of memory";
    case ACE_ERR_OPEN: return "cannot open the archive";
    case ACE_ERR_READ: return "read error";
    case ACE_ERR_NOT_ACE: return "not an ACE archive";
    case ACE_ERR_BROKEN: return "the archive is broken or truncated";
    case ACE_ERR_UNSUPPORTED: return "unsupported method, version or dictionary size";
    case ACE_ERR_WRITE: return "write error (disk full?)";
    case ACE_ERR_CRC: return "CRC error: damaged data or wrong password";
    case ACE_ERR_CREATE: return "cannot create the file or folder";
    case ACE_ERR_EXISTS: return "file exists, not overwritten";
    case ACE_ERR_UNSAFE_NAME:
        return "unsafe name (leaves the destination or passes a link), not extracted";
    case ACE_ERR_PARAM: return "bad parameter or call order";
    case ACE_ERR_VOLUME: return "next volume missing or not the right one";
    case ACE_ERR_SOLID_CHAIN:
        return "an earlier entry of this solid archive failed, this one cannot be decoded";
    case ACE_END_ARCHIVE: return "end of archive";
    case ACE_ERR_PASSWORD_NEEDED:
        return "encrypted, a password is needed (--password-file, VEKUNACE_PASSWORD or -p)";
    case ACE_STOP: return "stopped";
    default: return "error " + std::to_string(code);
    }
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

std::string failureText(int32_t code, const std::string& reason) {
    const bool limit = reason.find(std::strerror(EMFILE)) != std::string::npos ||
                       reason.find(std::strerror(ENFILE)) != std::string::npos;
    // Out of descriptors after the open: a volume opened again (or the next one).
    if ((code == ACE_ERR_READ || code == ACE_ERR_OPEN) && limit)
        return "cannot open the archive again" + reasonText(reason);
    return resultMessage(code) + reasonText(reason);
}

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
    if (rank(status) > rank(status_)) status_ = status;
}

}  // namespace vekunace
