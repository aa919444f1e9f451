// The scripted stand-in for libunace; see ScriptedUnace.h.
#include "ScriptedUnace.h"

#include <unace.h>

#include <cstring>
#include <fstream>
#include <map>
#include <set>

namespace scripted {
namespace {

// Answers the unace interface from tables that a test has filled in, without reading an archive.
// Install stores an Archive under its path; an open looks the path up and starts a Session with
// its own copy of the entries; a read advances the session, and ACEProcessFile then answers for
// the entry read last. Archives, sessions, log and hook are shared by the whole process and last
// until Reset. A session keeps pointers to the stored Archive and to the caller's open record, and
// both must outlive the handle.
struct Session {
    const Archive* archive = nullptr;
    ArchiveOpenRecord* record = nullptr;
    size_t next = 0;             // index of the entry the next read returns
    std::vector<Entry> entries;  // working copies: answers are consumed
    size_t attempts = 0;         // scripted answers used on the current entry
    std::string password;
    // Tells a password never set from an empty one: after ACESetPassword with null this is true,
    // and an encrypted entry answers ACE_ERR_CRC instead of ACE_ERR_PASSWORD_NEEDED.
    bool hasPassword = false;
    // Callbacks handed to ACEOpenArchiveEx, with their user pointer.
    ACEChangeVolumeProcEx changeVolumeEx = nullptr;
    ACEProcessDataProcEx processDataEx = nullptr;
    void* user = nullptr;
    std::string name;  // the record of the last ACEReadEntryEx
    std::string volume;
};

std::map<std::string, Archive>& Archives() {
    static std::map<std::string, Archive> archives;
    return archives;
}

std::map<ACEHandle, Session>& Sessions() {
    static std::map<ACEHandle, Session> sessions;
    return sessions;
}

std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}

std::function<void()>& Hook() {
    static std::function<void()> hook;
    return hook;
}

// Reset does not rewind this, so a handle kept from an earlier test does not match a new session.
// A failed open uses up a number too.
ACEHandle nextHandle = 100;

void CopyName(char (&field)[260], const std::string& text) {
    std::memset(field, 0, sizeof field);
    std::memcpy(field, text.data(), std::min(text.size(), sizeof field - 1));
}

// Plays the entry's callbacks; false when one of them answered stop.
bool PlayCallbacks(const Session& s, const Entry& e) {
    const ArchiveOpenRecord& rec = *s.record;
    bool goOn = true;
    for (const Callback& c : e.callbacks) {
        int32_t answer = 1;
        if (c.kind == Callback::ChangeVolume) {
            // The extended callback wins when both kinds are set. With neither, the scripted call
            // is skipped and cannot count as a stop.
            if (s.changeVolumeEx) answer = s.changeVolumeEx(s.user, c.volume.c_str(), c.state);
            else if (rec.ChangeVolumeCallback)
                answer = rec.ChangeVolumeCallback(c.volume.c_str(), c.state);
            else continue;
        } else {
            if (s.processDataEx) answer = s.processDataEx(s.user, c.block, c.size);
            else if (rec.ProcessDataCallback) answer = rec.ProcessDataCallback(c.block, c.size);
            else continue;
        }
        if (answer == 0) {
            goOn = false;
            if (!e.ignoresStop) break;
        }
    }
    return goOn;
}

}  // namespace

// The path string is the key and is compared as text: after installing a.ace in /t, /t/a.ace opens
// and /t//a.ace gets ACE_ERR_OPEN.
std::string Install(const std::string& dir, const std::string& name, const Archive& a) {
    std::string path = dir + "/" + name;
    std::ofstream(path) << "scripted archive\n";
    Archives()[path] = a;
    return path;
}

void Reset() {
    Archives().clear();
    Sessions().clear();
    Log().clear();
    Hook() = nullptr;
}

const std::vector<std::string>& Calls() { return Log(); }

int OpenHandles() { return static_cast<int>(Sessions().size()); }

void OnNextProcess(std::function<void()> hook) { Hook() = std::move(hook); }

}  // namespace scripted

using namespace scripted;

namespace {

// A failed open returns a fresh non-zero handle with the reason in OpenResult and no session
// behind it, so reads on it answer ACE_ERR_PARAM. The call is logged before the lookup, so
// failures appear in the log too.
ACEHandle Open(ArchiveOpenRecord* rec, bool callbacks) {
    std::string path = rec->ArchiveName ? rec->ArchiveName : "";
    Log().push_back("open " + std::to_string(rec->OpenMode) + (callbacks ? " cb " : " - ") + path);
    auto found = Archives().find(path);
    if (found == Archives().end()) {
        rec->OpenResult = ACE_ERR_OPEN;
        return nextHandle++;
    }
    const Archive& a = found->second;
    rec->OpenResult = a.openResult;
    if (a.openResult != 0) return nextHandle++;
    if (rec->OpenMode == ACE_OPEN_EXTRACT && a.extractOpenResult != 0) {
        rec->OpenResult = a.extractOpenResult;
        return nextHandle++;
    }
    // Insists on a comment buffer of exactly 65535 bytes, so a component that passes another size
    // fails its open.
    if (rec->CommentBufferSize != 65535 || !rec->CommentBuffer) {
        rec->OpenResult = ACE_ERR_PARAM;
        return nextHandle++;
    }
    std::memcpy(rec->CommentBuffer, a.comment.data(), std::min<size_t>(a.comment.size(), 65535));
    // Lets a script report a size that differs from the text: a comment of 3 characters reports 3
    // by default, or 10 with commentSize 10, while 3 bytes are copied.
    rec->CommentSize = a.commentSize ? a.commentSize : static_cast<uint32_t>(a.comment.size());
    ACEHandle h = nextHandle++;
    Session& s = Sessions()[h];
    s.archive = &a;
    s.record = rec;
    s.entries = a.entries;
    return h;
}

// The next entry of the session, or the code that ends the walk.
int32_t Next(ACEHandle h, const Entry** entry) {
    auto found = Sessions().find(h);
    if (found == Sessions().end()) return ACE_ERR_PARAM;
    Session& s = found->second;
    // next is not advanced here or at the end, so repeated reads give the same code again.
    if (s.next == 0 && s.archive->firstReadCode != 0) return s.archive->firstReadCode;
    if (s.next >= s.entries.size()) return s.archive->endCode;
    *entry = &s.entries[s.next++];
    s.attempts = 0;
    return 0;
}

}  // namespace

extern "C" {

UNACE_API ACEHandle ACEOpenArchive(ArchiveOpenRecord* rec) {
    return Open(rec, rec->ChangeVolumeCallback || rec->ProcessDataCallback);
}

UNACE_API ACEHandle ACEOpenArchiveEx(ArchiveOpenRecord* rec, ACEChangeVolumeProcEx changeVolume,
                                     ACEProcessDataProcEx processData, void* user) {
    ACEHandle h = Open(rec, changeVolume || processData);
    auto found = Sessions().find(h);
    if (found != Sessions().end()) {
        found->second.changeVolumeEx = changeVolume;
        found->second.processDataEx = processData;
        found->second.user = user;
    }
    return h;
}

UNACE_API int32_t ACEReadEntryInfo(ACEHandle h, ACEEntryInfo* info, size_t infoSize) {
    if (infoSize != sizeof *info) return ACE_ERR_PARAM;  // the component is built with this header
    const Entry* e = nullptr;
    int32_t code = Next(h, &e);
    if (code == 0) {
        Session& s = Sessions()[h];
        // The record handed out points into these session strings, so its texts hold until the
        // next ACEReadEntryInfo on this handle or its close.
        s.name = e->name;
        s.volume = e->volume;
        *info = ACEEntryInfo{};
        info->Name = s.name.c_str();
        info->VolumeName = s.volume.c_str();
        info->Comment = "";
        info->PackedSize = e->packedSize;
        info->UnpackedSize = e->unpackedSize;
        info->FileTime = e->fileTime;
        info->Flags = e->password.empty() ? 0 : ACE_ENTRY_ENCRYPTED;
        info->ExtractName = s.name.c_str();  // the scripted names are plain
    }
    Log().push_back("read " + std::to_string(code));
    return code;
}

UNACE_API int32_t ACEReadHeader(ACEHandle h, EntryHeaderRecord* hdr) {
    auto found = Sessions().find(h);
    int32_t code = ACE_ERR_PARAM;
    if (found != Sessions().end() && hdr->ExtraBuffer && hdr->ExtraBufferSize == 65535) {
        Session& s = found->second;
        if (s.next == 0 && s.archive->firstReadCode != 0) {
            code = s.archive->firstReadCode;
        } else if (s.next >= s.entries.size()) {
            code = s.archive->endCode;
        } else {
            const Entry& e = s.entries[s.next++];
            CopyName(hdr->ArchiveName, e.volume);
            CopyName(hdr->FileName, e.name);
            hdr->PackedSize = e.packedSize;
            hdr->UnpackedSize = e.unpackedSize;
            hdr->FileTime = e.fileTime;
            s.attempts = 0;
            code = 0;
        }
    }
    Log().push_back("read " + std::to_string(code));
    return code;
}

UNACE_API int32_t ACEProcessFile(ACEHandle h, int32_t op, const char* dest) {
    Log().push_back("process " + std::to_string(op) + " " + (dest ? std::string(dest) : "null"));
    // Taken out and cleared before it runs, so the hook may itself process files or set a new hook
    // without being run again.
    if (auto hook = std::move(Hook())) {
        Hook() = nullptr;
        hook();
    }
    // Looked up only after the hook, which may have closed the handle or called Reset.
    auto found = Sessions().find(h);
    if (found == Sessions().end() || found->second.next == 0) return ACE_ERR_PARAM;
    Session& s = found->second;
    Entry& e = s.entries[s.next - 1];
    if (!PlayCallbacks(s, e)) return ACE_STOP;
    // Scripted codes come before everything the fields decide, a skip included. With codes
    // {ACE_ERR_EXISTS} the first call answers that and the second falls through to the checks
    // below.
    if (s.attempts < e.codes.size()) return e.codes[s.attempts++];
    if (op == ACE_OP_SKIP) return 0;
    // Tested ahead of the password, so an encrypted entry whose target exists answers
    // ACE_ERR_EXISTS first; testing or a replacing extraction passes this line.
    if (op == ACE_OP_EXTRACT && e.exists) return ACE_ERR_EXISTS;
    if (!e.password.empty()) {
        if (!s.hasPassword) return ACE_ERR_PASSWORD_NEEDED;
        if (s.password != e.password) return ACE_ERR_CRC;
    }
    if (op == ACE_OP_EXTRACT_REPLACE) e.exists = false;
    return 0;
}

UNACE_API int32_t ACESetPassword(ACEHandle h, const char* password) {
    Log().push_back("password " + std::string(password ? password : "null"));
    auto found = Sessions().find(h);
    if (found == Sessions().end()) return ACE_ERR_PARAM;
    found->second.password = password ? password : "";
    found->second.hasPassword = true;
    return 0;
}

// Succeeds for unknown handles too, so the handle of a failed open can be closed like any other.
UNACE_API int32_t ACECloseArchive(ACEHandle h) {
    Log().push_back("close");
    Sessions().erase(h);
    return 0;
}

}  // extern "C"
