// VEKUnACE: the archive component, its runs, its listing and the two library
// callbacks.
#include "archive/VEKUnACE.h"

#include <unace.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <exception>
#include <limits>
#include <utility>

#include "archive/VEKUnACT.h"
#include "archive/VEKUnAFE.h"
#include "archive/VEKUnAPa.h"
#include "archive/VEKUnAPr.h"
#include "vcl/StdCtrls.h"  // before Forms.h, which uses TButton
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"

// Extracts, tests and lists ACE archives by driving the unace library entry by entry. Run checks
// its arguments, opens a session and then alternates ReadHeader and Process until a code ends the
// walk; RetrieveHeaderList and Entries walk the same way with skip operations. During Run's full
// walks the library calls back into ChangeVolume and ProcessData, which raise the host's events,
// move the progress dialog held in progressForm_ and read the cancel flag. An exception from a
// handler waits in pendingError, so a library call that may run callbacks has to be followed by
// RethrowPending.
TVEKUnACE* RefVEKUnACE = nullptr;

namespace {

constexpr std::uint32_t kBufferSize = 65535;  // each of the two buffers of an operation
constexpr std::size_t kNameSize = 260;        // names in EntryHeaderRecord
constexpr const char* kRunInProgress = "a run is already in progress";
constexpr std::int32_t kNoFile = -1;  // ValidityCode: no path, or no such file

// One run at a time in a process: the progress dialog's reference and the
// cancel flags name a single run.
bool runInProgress = false;

class TRunInProgress {
public:
    TRunInProgress() { runInProgress = true; }
    ~TRunInProgress() { runInProgress = false; }
    TRunInProgress(const TRunInProgress&) = delete;
    TRunInProgress& operator=(const TRunInProgress&) = delete;
};

void RaisePending(std::exception_ptr& pending) {
    if (pending) std::rethrow_exception(std::exchange(pending, nullptr));
}

// "text: subject", and the system's reason when there is one.
std::string FailureText(std::int32_t code, const std::string& subject, const char* reason) {
    std::string text = std::string(ACEErrorString(code)) + ": " + subject;
    if (reason && *reason) text += " (" + std::string(reason) + ")";
    return text;
}

// A DOS date and time that the date routines take: each field clamped into
// its range (second 60 becomes 58, the last one DOS can store; day 31 of
// April the 30th).
std::uint32_t ValidFileTime(std::uint32_t t) {
    static const std::uint32_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    std::uint32_t seconds2 = t & 0x1F, minute = (t >> 5) & 0x3F, hour = (t >> 11) & 0x1F;
    std::uint32_t day = (t >> 16) & 0x1F, month = (t >> 21) & 0x0F;
    const std::uint32_t year = ((t >> 25) & 0x7F) + 1980;
    seconds2 = std::min<std::uint32_t>(seconds2, 29);
    minute = std::min<std::uint32_t>(minute, 59);
    hour = std::min<std::uint32_t>(hour, 23);
    month = std::clamp<std::uint32_t>(month, 1, 12);
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const std::uint32_t days = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
    day = std::clamp<std::uint32_t>(day, 1, days);
    return (t & 0xFE000000u) | month << 21 | day << 16 | hour << 11 | minute << 5 | seconds2;
}

// A clamped DOS time as Unix seconds, read as local time.
std::int64_t LocalUnixTime(std::uint32_t t) {
    std::tm tm{};
    tm.tm_sec = static_cast<int>((t & 0x1F) * 2);
    tm.tm_min = static_cast<int>((t >> 5) & 0x3F);
    tm.tm_hour = static_cast<int>((t >> 11) & 0x1F);
    tm.tm_mday = static_cast<int>((t >> 16) & 0x1F);
    tm.tm_mon = static_cast<int>((t >> 21) & 0x0F) - 1;
    tm.tm_year = static_cast<int>((t >> 25) & 0x7F) + 80;
    tm.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&tm));
}

// The length is bounded by the field itself, so a name that fills all 260 bytes without a
// terminator is still read within its array.
std::string FieldText(const char* field) { return std::string(field, strnlen(field, kNameSize)); }

// Wipes a copy of a secret so that it does not linger in freed memory.
void Wipe(std::string& s) {
    // Writes through a volatile pointer may not be dropped as dead stores, which plain writes just
    // before clear could be.
    volatile char* p = s.data();
    for (std::size_t i = 0; i < s.size(); ++i) p[i] = 0;
    s.clear();
}

// An archive opened through the library, with the two records and the two
// buffers they point at. Closing (or destroying the session) closes an
// archive that was opened and then frees both buffers, on every path out of
// an operation.
class TArchiveSession {
public:
    // With callbacks, the library hands them user (the component whose run
    // it is).
    TArchiveSession(std::exception_ptr& pending, const std::string& archive, std::uint32_t mode,
                    ACEChangeVolumeProcEx changeVolume = nullptr,
                    ACEProcessDataProcEx processData = nullptr, void* user = nullptr)
        : pending_(pending),
          archive_(archive),
          comment_(new char[kBufferSize]()),
          extra_(new char[kBufferSize]()),
          changeVolume_(changeVolume),
          processData_(processData),
          user_(user) {
        std::memset(&open_, 0, sizeof open_);
        std::memset(&header_, 0, sizeof header_);
        open_.ArchiveName = archive_.c_str();
        open_.OpenMode = mode;
        open_.CommentBuffer = comment_.get();
        open_.CommentBufferSize = kBufferSize;
        header_.ExtraBuffer = extra_.get();
        header_.ExtraBufferSize = kBufferSize;
    }
    ~TArchiveSession() { Close(); }
    TArchiveSession(const TArchiveSession&) = delete;
    TArchiveSession& operator=(const TArchiveSession&) = delete;

    // True when the library opened the archive. After a failed open the
    // handle is left alone.
    bool Open() {
        handle_ = changeVolume_ || processData_
                      ? ACEOpenArchiveEx(&open_, changeVolume_, processData_, user_)
                      : ACEOpenArchive(&open_);
        opened_ = open_.OpenResult == ACE_OK;
        RaisePending(pending_);
        return opened_;
    }
    std::int32_t OpenResult() const { return open_.OpenResult; }
    ACEHandle Handle() const { return handle_; }

    // Hands the library the host's password, when there is one.
    void SetPassword(const std::string& password) {
        if (!password.empty()) ACESetPassword(handle_, password.c_str());
    }

    // Reads the next entry. With full records the header is filled from the
    // whole record, as the library fills it (names cut at 259 bytes, sizes
    // beyond 32 bits as 0xFFFFFFFF), and the entry's flags are known.
    std::int32_t ReadHeader() {
        std::int32_t code;
        if (fullRecords_) {
            ACEEntryInfo info{};
            code = ACEReadEntryEx(handle_, &info);
            flags_ = code == ACE_OK ? info.Flags : 0;
            if (code == ACE_OK) FillHeader(info);
        } else {
            code = ACEReadHeader(handle_, &header_);
        }
        RaisePending(pending_);
        return code;
    }
    void UseFullRecords() { fullRecords_ = true; }
    bool Encrypted() const { return (flags_ & ACE_ENTRY_ENCRYPTED) != 0; }
    std::int32_t Process(std::int32_t operation, const char* destination) {
        std::int32_t code = ACEProcessFile(handle_, operation, destination);
        RaisePending(pending_);
        return code;
    }

    // A second call does nothing, which lets Run close early and leaves the destructor to follow.
    // After the first call Comment() is null and the buffer pointers in both records are stale, so
    // nothing may be read through the session any more.
    void Close() {
        if (opened_) {
            opened_ = false;
            ACECloseArchive(handle_);
        }
        comment_.reset();
        extra_.reset();
    }

    std::uint32_t CommentSize() const { return open_.CommentSize; }
    const char* Comment() const { return comment_.get(); }
    std::string FileName() const { return FieldText(header_.FileName); }
    // The system's reason for the last failure on the archive, "" without one.
    const char* LastErrorText() const { return ACELastErrorText(opened_ ? handle_ : 0); }
    std::string VolumeName() const { return FieldText(header_.ArchiveName); }
    const EntryHeaderRecord& Header() const { return header_; }

private:
    // Zeroing first and copying at most 259 bytes leaves the last byte as terminator. A name of
    // 300 bytes keeps its first 259, and a null text gives an empty field.
    static void CopyField(char (&field)[kNameSize], const char* text) {
        std::memset(field, 0, sizeof field);
        if (text) std::memcpy(field, text, strnlen(text, kNameSize - 1));
    }
    // Saturates instead of wrapping: 5368709120 becomes 4294967295, where a plain cast would give
    // 1073741824 and pass for a real size.
    static std::uint32_t Size32(std::uint64_t v) {
        return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(v);
    }
    void FillHeader(const ACEEntryInfo& info) {
        CopyField(header_.ArchiveName, info.VolumeName);
        CopyField(header_.FileName, info.Name);
        header_.PackedSize = Size32(info.PackedSize);
        header_.UnpackedSize = Size32(info.UnpackedSize);
        header_.FileTime = info.FileTime;
        // The buffer serves one entry after another, so it is zeroed each time; a shorter comment
        // would otherwise end in the rest of a longer one. The copy stops one byte short to keep
        // the terminator.
        std::memset(extra_.get(), 0, kBufferSize);
        if (info.Comment)
            std::memcpy(extra_.get(), info.Comment, strnlen(info.Comment, kBufferSize - 1));
    }

    std::exception_ptr& pending_;
    std::string archive_;
    std::unique_ptr<char[]> comment_;
    std::unique_ptr<char[]> extra_;
    ACEChangeVolumeProcEx changeVolume_;
    ACEProcessDataProcEx processData_;
    void* user_;
    bool fullRecords_ = false;
    // Stays 0 while fullRecords_ is off, so Encrypted() then answers false for an encrypted entry
    // too. Run asks it only when the host gave a password, the case in which it turned full
    // records on.
    std::uint32_t flags_ = 0;
    ArchiveOpenRecord open_;
    EntryHeaderRecord header_;
    ACEHandle handle_ = 0;
    bool opened_ = false;
};

// The progress dialog of one run: freed when the run ends, on every path,
// unless it went earlier (FormVEKUnAPr is reset whenever it is destroyed).
class TProgressDialog {
public:
    TProgressDialog() = default;
    ~TProgressDialog() { Free(); }
    TProgressDialog(const TProgressDialog&) = delete;
    TProgressDialog& operator=(const TProgressDialog&) = delete;

    // The form is entered in FormVEKUnAPr as well. Live() compares the two pointers without
    // following form_, so a form destroyed elsewhere counts as gone and is not deleted twice.
    void Create(vcl::TComponent* owner) {
        form_ = new TFormVEKUnAPr(owner);
        FormVEKUnAPr = form_;
    }
    // The dialog while it exists.
    TFormVEKUnAPr* Live() const { return form_ && FormVEKUnAPr == form_ ? form_ : nullptr; }
    void Free() {
        if (TFormVEKUnAPr* f = Live()) delete f;
        form_ = nullptr;
    }

private:
    TFormVEKUnAPr* form_ = nullptr;
};

// The password dialog of one ProcessPassword call.
class TPasswordDialog {
public:
    explicit TPasswordDialog(vcl::TComponent* owner) : form_(new TFormVEKUnAPa(owner)) {
        FormVEKUnAPa = form_;
    }
    // The same pointer test as in TProgressDialog: a form that was destroyed earlier has already
    // reset FormVEKUnAPa and is left alone.
    ~TPasswordDialog() {
        if (form_ && FormVEKUnAPa == form_) delete form_;
    }
    TPasswordDialog(const TPasswordDialog&) = delete;
    TPasswordDialog& operator=(const TPasswordDialog&) = delete;
    TFormVEKUnAPa* operator->() const { return form_; }

private:
    TFormVEKUnAPa* form_;
};

// A bar's Max is a signed 32-bit value; larger sizes fill it at its top.
int BarMax(std::uint32_t size) {
    // A size of 3000000000 gives 2147483647, the same top at which ProcessData holds the position;
    // a plain cast would give a negative Max.
    constexpr std::uint32_t top = std::numeric_limits<int>::max();
    return static_cast<int>(size > top ? top : size);
}

// The position returns to 0 before Max changes, so the previous entry's position is never set
// against a smaller new maximum.
void ShowEntryInProgress(TFormVEKUnAPr* form, const std::string& name, std::uint32_t size) {
    form->LabelCurrFile->SetCaption(name);
    form->ProgressBarMain->SetPosition(0);
    form->ProgressBarMain->SetMax(BarMax(size));
}

// True when an item of the selection names the entry, a..z folded.
bool IsSelected(const vcl::TStringList* selection, const std::string& name) {
    // Names are compared whole, so an item must carry the path as the archive stores it:
    // DOCS\A.TXT matches docs\a.txt, but A.TXT alone does not. The selection may not be null; Run
    // refuses that beforehand.
    const std::string key = vcl::UpperCase(name);
    for (int i = 0; i < selection->Count(); ++i) {
        if (vcl::UpperCase(selection->Strings(i)) == key) return true;
    }
    return false;
}

// The ratio field of a listing line: how much smaller the packed entry is,
// in whole percent.
std::string RatioText(std::uint32_t packed, std::uint32_t unpacked) {
    // An empty entry gets a fixed text because the quotient below would divide by zero. Otherwise
    // 250 packed of 1000 gives 100 - 25 = 75 percent, and an entry that grew from 10 to 12 gives
    // -20. The number is padded to four places.
    if (unpacked == 0) return "100%";
    const long double quotient =
        static_cast<long double>(packed) / static_cast<long double>(unpacked);
    const long double value = 100.0L - quotient * 100.0L;
    return vcl::Format("%4d%%", {static_cast<long long>(vcl::Round(value))});
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction and destruction.

TVEKUnACE::TVEKUnACE(vcl::TComponent* owner) : TComponent(owner) {
    // The component built last takes the reference. The destructor clears it only while it still
    // points at itself, so an older component going away does not disturb a newer one.
    RefVEKUnACE = this;
    displayGrid_ = nullptr;
    showProgressDlg_ = true;
    showCommentsDlg_ = true;
    version_ = "2.0 for UNACE.DLL 1.2a";
    // The destructor does not run for an object whose constructor throws, so the global reference
    // has to be taken back here.
    try {
        commentForm_ = new TFormVEKUnACT(this);
        FormVEKUnACT = commentForm_;
        fileExistsForm_ = new TFormVEKUnAFE(this);
        FormVEKUnAFE = fileExistsForm_;
    } catch (...) {
        // The owned forms made so far go with the inherited destruction.
        if (RefVEKUnACE == this) RefVEKUnACE = nullptr;
        throw;
    }
}

TVEKUnACE::~TVEKUnACE() {
    Wipe(password_);
    if (RefVEKUnACE == this) RefVEKUnACE = nullptr;
    SetDisplayGrid(nullptr);
    delete std::exchange(commentForm_, nullptr);
    delete std::exchange(fileExistsForm_, nullptr);
}

void TVEKUnACE::SetPassword(const std::string& v) {
    if (&v == &password_) return;
    Wipe(password_);
    password_ = v;
}

// The grid belongs to the host and is never deleted here. The free notification asks it to
// announce its destruction, upon which Notification drops the pointer; the old grid is released
// from that duty before the new one is taken.
void TVEKUnACE::SetDisplayGrid(vcl::TStringGrid* grid) {
    if (displayGrid_ == grid) return;
    if (displayGrid_) displayGrid_->RemoveFreeNotification(this);
    displayGrid_ = grid;
    if (displayGrid_) displayGrid_->FreeNotification(this);
}

// Clears whichever pointer refers to the component going away. For the two owned forms this turns
// the later delete in the destructor into one of a null pointer, and ShowComment finds no form to
// use.
void TVEKUnACE::Notification(vcl::TComponent* component, vcl::TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation != vcl::opRemove) return;
    if (component == displayGrid_) displayGrid_ = nullptr;
    if (component == commentForm_) commentForm_ = nullptr;
    if (component == fileExistsForm_) fileExistsForm_ = nullptr;
}

// ---------------------------------------------------------------------------
// Events.

void TVEKUnACE::DoBeforeExtract() {
    if (BeforeExtract) BeforeExtract(this);
}
void TVEKUnACE::DoDuringExtract() {
    if (DuringExtract) DuringExtract(this);
}
void TVEKUnACE::DoAfterExtract() {
    if (AfterExtract) AfterExtract(this);
}
void TVEKUnACE::DoBeforeTest() {
    if (BeforeTest) BeforeTest(this);
}
void TVEKUnACE::DoDuringTest() {
    if (DuringTest) DuringTest(this);
}
void TVEKUnACE::DoAfterTest() {
    if (AfterTest) AfterTest(this);
}
void TVEKUnACE::DoChangeVolume() {
    if (OnChangeVolume) OnChangeVolume(this);
}
void TVEKUnACE::DoProcessData() {
    if (OnProcessData) OnProcessData(this);
}
// The last two arguments are the handler's answers. Without a handler they keep the caller's
// values.
void TVEKUnACE::DoPassword(const std::string& fileName, std::string& password, bool& cancel) {
    if (OnPassword) OnPassword(this, fileName, password, cancel);
}
// With no handler action stays as the caller set it, which for AskFileExists is faAsk and leads on
// to the dialog.
void TVEKUnACE::DoFileExists(const std::string& fileName, TFileExistsAction& action) {
    if (OnFileExists) OnFileExists(this, fileName, action);
}
void TVEKUnACE::DoError(std::int32_t code, const std::string& message) {
    if (OnError) OnError(this, code, message);
}

// The event is raised with or without dialogs; the message box follows after the handler has
// returned, and only in interactive mode.
void TVEKUnACE::Report(std::int32_t code, const std::string& message) {
    DoError(code, message);
    if (interactive_) vcl::ShowMessage(message);
}

// Both extracting kinds share one set of events; Test alone has its own. The same split holds for
// the two methods that follow.
void TVEKUnACE::FireBefore(TRunKind kind) {
    if (kind == TRunKind::Test) DoBeforeTest();
    else DoBeforeExtract();
}

void TVEKUnACE::FireDuring(TRunKind kind) {
    if (kind == TRunKind::Test) DoDuringTest();
    else DoDuringExtract();
}

void TVEKUnACE::FireAfter(TRunKind kind) {
    if (kind == TRunKind::Test) DoAfterTest();
    else DoAfterExtract();
}

// ---------------------------------------------------------------------------
// The validity check and the comment step.

bool TVEKUnACE::IsValidArchive(const std::string& archive) {
    return ValidityCode(archive) == ACE_OK;
}

std::int32_t TVEKUnACE::ValidityCode(const std::string& archive) {
    if (archive.empty() || !vcl::FileExists(archive)) return kNoFile;
    std::unique_ptr<char[]> comment(new char[kBufferSize]());
    ArchiveOpenRecord record;
    std::memset(&record, 0, sizeof record);
    record.ArchiveName = archive.c_str();
    record.OpenMode = ACE_OPEN_LIST;
    record.CommentBuffer = comment.get();
    record.CommentBufferSize = kBufferSize;
    const ACEHandle handle = ACEOpenArchive(&record);
    const std::int32_t code = record.OpenResult;
    // The reason of a failed open, read before the close replaces it.
    if (code != ACE_OK) openReason_ = ACELastErrorText(0);
    ACECloseArchive(handle);
    return code;
}

// The size only tells whether there is a comment; the text ends at its first zero byte or at the
// buffer's end. The memo is filled even when the window stays hidden, and emptied for an archive
// without a comment so that the previous archive's text does not remain.
void TVEKUnACE::ShowComment(std::uint32_t commentSize, const char* comment) {
    if (!commentForm_) return;
    if (commentSize != 0) {
        commentForm_->MemoComment->SetText(std::string(comment, strnlen(comment, kBufferSize)));
        if (showCommentsDlg_ && interactive_) commentForm_->Show();
    } else {
        commentForm_->MemoComment->SetText("");
    }
}

// ---------------------------------------------------------------------------
// The library callbacks. The library hands them the component whose run it
// is. Both run inside the library's calls; an exception from a host's
// handler is kept for the component and answered with stop.

std::int32_t TVEKUnACE::ChangeVolumeProc(void* user, const char* volume, std::int32_t mode) {
    auto* self = static_cast<TVEKUnACE*>(user);
    if (!self || self->pendingError_) return 0;
    return self->ChangeVolume(volume, mode);
}

std::int32_t TVEKUnACE::ProcessDataProc(void* user, std::uint32_t block, std::int32_t count) {
    auto* self = static_cast<TVEKUnACE*>(user);
    if (!self || self->pendingError_) return 0;
    return self->ProcessData(block, count);
}

std::int32_t TVEKUnACE::ChangeVolume(const char* volume, std::int32_t mode) {
    try {
        const std::string name = volume ? volume : "";
        if (mode == ACE_VOLUME_ASK) {
            if (interactive_) {
                const std::string prompt = "Please Insert Disk: " + name;
                DoError(ACE_ERR_VOLUME, prompt);
                if (vcl::MessageDlg(prompt, vcl::mtError, {vcl::mbOK, vcl::mbCancel}, 0) ==
                    vcl::mrOk)
                    mode = ACE_VOLUME_CONTINUE;
            } else {
                // Nobody to ask: the answer is stop.
                DoError(ACE_ERR_VOLUME, "volume " + name + " missing");
            }
        }
        CurrentVolume = name;
        DoChangeVolume();
        if (progressForm_ && FormVEKUnAPr == progressForm_)
            progressForm_->LabelCurrArc->SetCaption(vcl::ExtractFileName(name));
        vcl::Application->ProcessMessages();
        return mode;
    } catch (...) {
        pendingError_ = std::current_exception();
        return 0;
    }
}

std::int32_t TVEKUnACE::ProcessData(std::uint32_t block, std::int32_t count) {
    try {
        DataBlock = block;
        DataSize = count;
        DoProcessData();
        if (progressForm_ && FormVEKUnAPr == progressForm_) {
            vcl::TProgressBar* bar = progressForm_->ProgressBarMain;
            const long long sum = static_cast<long long>(bar->Position()) + count;
            const long long top = std::numeric_limits<int>::max();
            const long long bottom = std::numeric_limits<int>::min();
            bar->SetPosition(static_cast<int>(sum > top ? top : sum < bottom ? bottom : sum));
        }
        vcl::Application->ProcessMessages();
        return ACECancelProcess ? 0 : 1;
    } catch (...) {
        pendingError_ = std::current_exception();
        return 0;
    }
}

void TVEKUnACE::RethrowPending() { RaisePending(pendingError_); }

// ---------------------------------------------------------------------------
// The runs.

// The working state of one run: what it was asked, the open archive and its
// progress dialog. The callbacks see the dialog through progressForm_ while
// it lives.
struct TVEKUnACE::TRun {
    TRun(TVEKUnACE* component, TRunKind k, const vcl::TStringList* list, const std::string& arc,
         const std::string& dest)
        : kind(k),
          selection(list),
          archive(arc),
          destination(dest),
          selected(k == TRunKind::ExtractSelected),
          test(k == TRunKind::Test),
          // The selected run hands the library no callbacks: no disk prompt, no
          // progress and no cancel while it works.
          session(component->pendingError_, arc, ACE_OPEN_EXTRACT,
                  selected ? nullptr : &ChangeVolumeProc, selected ? nullptr : &ProcessDataProc,
                  selected ? nullptr : component),
          progressSlot(component->progressForm_) {}
    ~TRun() { progressSlot = nullptr; }
    TRun(const TRun&) = delete;
    TRun& operator=(const TRun&) = delete;

    const char* Target() const { return test ? nullptr : destination.c_str(); }
    // The test run's password retry names no folder, as an empty text.
    const char* PasswordTarget() const { return test ? "" : destination.c_str(); }

    const TRunKind kind;
    const vcl::TStringList* const selection;
    const std::string& archive;
    const std::string& destination;
    const bool selected;
    const bool test;
    TArchiveSession session;
    TProgressDialog progress;
    TFormVEKUnAPr*& progressSlot;
    bool overwriteAll = false;
};

std::int32_t TVEKUnACE::ExtractAllFiles(const std::string& archive,
                                        const std::string& destination) {
    return Run(TRunKind::ExtractAll, nullptr, archive, destination);
}

std::int32_t TVEKUnACE::ExtractSelectedFiles(const vcl::TStringList* selection,
                                             const std::string& archive,
                                             const std::string& destination) {
    return Run(TRunKind::ExtractSelected, selection, archive, destination);
}

std::int32_t TVEKUnACE::TestAllFiles(const std::string& archive) {
    return Run(TRunKind::Test, nullptr, archive, std::string());
}

std::int32_t TVEKUnACE::Run(TRunKind kind, const vcl::TStringList* selection,
                            const std::string& archive, const std::string& destination) {
    if (RefusedDuringRun()) return ACE_ERR_PRECHECK;
    const TRunInProgress busy;
    if (!CheckBeforeRun(kind, selection, archive, destination)) return ACE_ERR_PRECHECK;

    TRun run(this, kind, selection, archive, destination);
    if (!OpenForRun(run)) return run.session.OpenResult();
    if (run.selected) DoBeforeExtract();

    std::int32_t code = run.session.ReadHeader();
    if (code != ACE_OK) {
        ReportReadFailure(run.archive, code, run.session.LastErrorText());
        return code;
    }
    if (!run.selected) CurrentFile = run.session.FileName();
    ShowComment(run.session.CommentSize(), run.session.Comment());
    ShowProgressDialog(run);
    if (run.selected) CurrentFile = run.session.FileName();
    if (!run.selected) FireBefore(kind);

    code = WalkEntries(run);

    FireAfter(kind);
    run.session.Close();
    run.progress.Free();
    return code;
}

bool TVEKUnACE::RefusedDuringRun() {
    if (!runInProgress) return false;
    DoError(ACE_ERR_PRECHECK, kRunInProgress);
    return true;
}

bool TVEKUnACE::CheckBeforeRun(TRunKind kind, const vcl::TStringList* selection,
                               const std::string& archive, const std::string& destination) {
    if (kind == TRunKind::ExtractSelected && (!selection || selection->Count() == 0)) {
        DoError(ACE_ERR_PRECHECK, "no entry selected");
        return false;
    }
    if (!CheckArchive(archive)) return false;
    if (kind != TRunKind::Test && !vcl::DirectoryExists(destination)) {
        DoError(ACE_ERR_PRECHECK, "destination folder missing: " + destination);
        return false;
    }
    return true;
}

bool TVEKUnACE::CheckArchive(const std::string& archive) {
    const std::int32_t validity = ValidityCode(archive);
    if (validity == ACE_OK) return true;
    DoError(ACE_ERR_PRECHECK, validity == kNoFile
                                  ? (archive.empty() ? std::string("no archive given")
                                                     : "archive not found: " + archive)
                                  : FailureText(validity, archive, openReason_.c_str()));
    return false;
}

bool TVEKUnACE::OpenForRun(TRun& run) {
    // A password given by the host: the entries' flags tell a wrong one from
    // damage.
    if (!password_.empty()) run.session.UseFullRecords();
    if (!run.session.Open()) {
        DoError(run.session.OpenResult(),
                FailureText(run.session.OpenResult(), run.archive, ACELastErrorText(0)));
        return false;
    }
    run.session.SetPassword(password_);
    return true;
}

void TVEKUnACE::ReportReadFailure(const std::string& archive, std::int32_t code,
                                  const char* reason) {
    // The end of the archive is no failure; a stop was asked for (and a
    // missing volume already reported by the callback).
    if (code == ACE_END_ARCHIVE || code == ACE_STOP) return;
    DoError(code, FailureText(code, archive, reason));
}

void TVEKUnACE::ShowProgressDialog(TRun& run) {
    // Decided once: the per-entry updates and the freeing follow it.
    if (!showProgressDlg_ || !interactive_) return;
    run.progress.Create(this);
    TFormVEKUnAPr* form = run.progress.Live();
    run.progressSlot = form;
    if (run.kind == TRunKind::ExtractAll) form->SetCaption("Extract in progress ...");
    if (run.test) form->SetCaption("Test in progress ...");
    form->LabelCurrArc->SetCaption(vcl::ExtractFileName(run.session.VolumeName()));
    form->LabelCurrFile->SetCaption(run.session.FileName());
    form->LabelExtractTo->SetCaption(run.test ? std::string("N/A") : run.destination);
    form->ProgressBarMain->SetPosition(0);
    form->ProgressBarMain->SetMax(BarMax(run.session.Header().UnpackedSize));
    form->Show();
    form->Update();
}

std::int32_t TVEKUnACE::WalkEntries(TRun& run) {
    std::int32_t code = ACE_OK;
    while (code == ACE_OK) {
        ShowEntry(run);
        FireDuring(run.kind);
        bool goOn = false;
        code = ProcessEntry(run, goOn);
        if (!goOn) break;
        code = run.session.ReadHeader();
        CurrentFile = code == ACE_OK ? run.session.FileName() : std::string();
        if (code != ACE_OK) ReportReadFailure(run.archive, code, run.session.LastErrorText());
    }
    return code;
}

void TVEKUnACE::ShowEntry(TRun& run) {
    TFormVEKUnAPr* form = run.progress.Live();
    if (form) {
        ShowEntryInProgress(form, run.session.FileName(), run.session.Header().UnpackedSize);
        form->Update();
    }
    // A run without callbacks pumps no messages: the windows it shows are put
    // on the screen here, once an entry, or they would show nothing at all.
    if (commentForm_ && commentForm_->Visible()) commentForm_->PaintNow();
    if (form) form->PaintNow();
}

std::int32_t TVEKUnACE::ProcessEntry(TRun& run, bool& goOn) {
    std::int32_t operation = run.test ? ACE_OP_TEST : ACE_OP_EXTRACT;
    if (run.selected && !IsSelected(run.selection, run.session.FileName())) operation = ACE_OP_SKIP;
    std::int32_t code = run.session.Process(operation, run.Target());
    // A replaced file or a password retry gives a new code to act on.
    TNext next;
    while ((next = ActOnCode(run, operation, code)) == TNext::Again) {}
    goOn = next == TNext::GoOn;
    return code;
}

TVEKUnACE::TNext TVEKUnACE::ActOnCode(TRun& run, std::int32_t& operation, std::int32_t& code) {
    switch (code) {
    case ACE_OK: return TNext::GoOn;
    case ACE_ERR_CRC:
        // With the host's password set, a CRC error on an encrypted entry is
        // that password being wrong.
        if (!password_.empty() && run.session.Encrypted())
            return AnswerPassword(run, operation, code, true);
        Report(code,
               "CRC Error!\r\nFile: " + run.session.FileName() + "\r\nArchive: " + CurrentVolume);
        return TNext::Stop;
    case ACE_ERR_EXISTS: return AnswerExisting(run, operation, code);
    case ACE_END_ARCHIVE: Report(code, "End of archive"); return TNext::Stop;
    case ACE_ERR_PASSWORD_NEEDED: return AnswerPassword(run, operation, code, false);
    case ACE_STOP: return TNext::Stop;
    default: {
        // The box keeps its short text; OnError gets what failed and why.
        const std::string reason =
            FailureText(code, run.session.FileName(), run.session.LastErrorText());
        DoError(code, "General Error: " + vcl::IntToStr(code) + ": " + reason);
        if (interactive_) vcl::ShowMessage("General Error: " + vcl::IntToStr(code));
        return TNext::Stop;
    }
    }
}

TVEKUnACE::TNext TVEKUnACE::AnswerExisting(TRun& run, std::int32_t& operation, std::int32_t& code) {
    // "&Overwrite" and "Overwrite &All" extract the entry again, replacing
    // the file; with the overwrite-all flag set that happens without a
    // question.
    bool replace = run.overwriteAll;
    if (!replace) {
        const TFileExistsAction answer = AskFileExists(run.session.FileName());
        if (answer == faCancel) return TNext::Stop;  // with 11
        if (answer == faOverwrite) {
            run.overwriteAll = false;
            replace = true;
        } else if (answer == faOverwriteAll) {
            run.overwriteAll = true;
            replace = true;
        }
    }
    if (!replace || operation != ACE_OP_EXTRACT) return TNext::GoOn;
    operation = ACE_OP_EXTRACT_REPLACE;
    code = run.session.Process(operation, run.Target());
    return TNext::Again;
}

TVEKUnACE::TNext TVEKUnACE::AnswerPassword(TRun& run, std::int32_t operation, std::int32_t& code,
                                           bool wrongGiven) {
    // The retry repeats the operation the library refused.
    code = RetryPassword(run.session.Handle(), run.session.FileName(), operation,
                         run.PasswordTarget(), wrongGiven);
    if (code == ACE_OK) return TNext::GoOn;
    if (code == ACE_ERR_PASSWORD_NEEDED) return TNext::Stop;
    return TNext::Again;
}

// A handler's answer other than faAsk wins. Without dialogs the file is kept and OnError told;
// otherwise the dialog decides.
TFileExistsAction TVEKUnACE::AskFileExists(const std::string& fileName) {
    TFileExistsAction action = faAsk;
    DoFileExists(fileName, action);
    if (action != faAsk) return action;
    if (!interactive_) {
        DoError(ACE_ERR_EXISTS, "File: " + fileName + " already exists, kept");
        return faSkip;
    }
    fileExistsForm_->LabelCaption->SetCaption("File: " + fileName + " already exists?");
    switch (fileExistsForm_->ShowModal()) {
    case vcl::mrYes: return faOverwrite;
    case vcl::mrYesToAll: return faOverwriteAll;
    // The dialog's No ends the whole run with ACE_ERR_EXISTS, whereas closing the window keeps
    // this one file and goes on.
    case vcl::mrNo: return faCancel;
    default: return faSkip;  // closed another way: go on
    }
}

// Asks the handler first, then the dialog, and without either reports the failure. ACE_OK means
// the entry went through and ACE_ERR_PASSWORD_NEEDED that the walk should end; another code can
// come back from the handler's password and is left for Run to judge. wrongGiven only chooses the
// message.
std::int32_t TVEKUnACE::RetryPassword(std::int32_t handle, const std::string& fileName,
                                      std::int32_t operation, const char* destination,
                                      bool wrongGiven) {
    constexpr const char* kWrong = "Wrong Password, aborting!";
    if (OnPassword) {
        std::string password;
        bool cancel = false;
        DoPassword(fileName, password, cancel);
        // Cancel is looked at first, so it counts even if the handler also filled in a password.
        // An empty password without cancel passes the question on to the dialog.
        if (cancel) {
            Wipe(password);
            return ACE_ERR_PASSWORD_NEEDED;
        }
        if (!password.empty()) {  // the host's password replaces the dialog
            ACESetPassword(handle, password.c_str());
            Wipe(password);
            const std::int32_t code = ACEProcessFile(handle, operation, destination);
            RethrowPending();
            // A CRC error here is taken as a wrong password and turned into
            // ACE_ERR_PASSWORD_NEEDED; returned as it is, it would enter Run's CRC case and start
            // another retry.
            if (code != ACE_ERR_CRC) return code;
            Report(ACE_ERR_PASSWORD_NEEDED, kWrong);
            return ACE_ERR_PASSWORD_NEEDED;
        }
    }
    if (interactive_)
        return ProcessPassword(handle, operation, destination) ? ACE_OK : ACE_ERR_PASSWORD_NEEDED;
    DoError(ACE_ERR_PASSWORD_NEEDED,
            wrongGiven ? std::string(kWrong) : "Password needed: " + fileName);
    return ACE_ERR_PASSWORD_NEEDED;
}

// True means that the entry went through with the typed password. The dialog object frees its form
// on each return and also when RethrowPending throws.
bool TVEKUnACE::ProcessPassword(std::int32_t handle, std::int32_t operation,
                                const char* destination) {
    if (!interactive_) return false;
    TPasswordDialog dialog(this);
    for (;;) {
        if (dialog->ShowModal() != vcl::mrOk) return false;
        std::string password = dialog->EditPwd->Text();
        ACESetPassword(handle, password.c_str());
        Wipe(password);
        const std::int32_t code = ACEProcessFile(handle, operation, destination);
        // Comes before the code is judged, because a handler's exception reaches the library only
        // as a stop and must not be taken for an ordinary result.
        RethrowPending();
        if (code == ACE_OK) return true;
        if (code == ACE_ERR_CRC) {
            Report(ACE_ERR_PASSWORD_NEEDED, "Wrong Password, aborting!");
            return false;
        }
    }
}

// ---------------------------------------------------------------------------
// The listing.

std::unique_ptr<vcl::TStringList> TVEKUnACE::RetrieveHeaderList(const std::string& archive) {
    static const char* const kCaptions[] = {"Filename", "Expanded", "Compressed", "Date", "Ratio"};
    if (RefusedDuringRun()) return std::make_unique<vcl::TStringList>();
    if (displayGrid_) {
        displayGrid_->SetRowCount(2);
        displayGrid_->Rows(1)->Clear();
        for (int col = 0; col < 5; ++col) displayGrid_->SetCells(col, 0, kCaptions[col]);
    }

    // Failures end the listing without a message, but reach OnError.
    auto result = std::make_unique<vcl::TStringList>();
    if (!CheckArchive(archive)) return result;

    TArchiveSession session(pendingError_, archive, ACE_OPEN_LIST);
    if (!session.Open()) {
        DoError(session.OpenResult(),
                FailureText(session.OpenResult(), archive, ACELastErrorText(0)));
        return result;
    }
    session.SetPassword(password_);
    std::int32_t code = session.ReadHeader();
    if (code != ACE_OK) {
        ReportReadFailure(archive, code, session.LastErrorText());
        return result;
    }
    ShowComment(session.CommentSize(), session.Comment());

    vcl::TStringList fields;
    while (code == ACE_OK) {
        const EntryHeaderRecord& h = session.Header();
        fields.Add(session.FileName());
        fields.Add(vcl::UIntToStr(h.UnpackedSize));
        fields.Add(vcl::UIntToStr(h.PackedSize));
        // A stored time no clock shows (second 60) is listed as the nearest
        // valid one rather than ending the listing with a conversion error.
        fields.Add(vcl::FormatDateTime(
            "mm/dd/yyyy",
            vcl::FileDateToDateTime(static_cast<std::int32_t>(ValidFileTime(h.FileTime)))));
        fields.Add(RatioText(h.PackedSize, h.UnpackedSize));
        fields.Add(vcl::ExtractFileName(session.VolumeName()));
        result->Add(fields.CommaText());
        fields.Clear();
        code = session.Process(ACE_OP_SKIP, nullptr);
        if (code == ACE_OK) code = session.ReadHeader();
    }
    if (code != ACE_END_ARCHIVE) ReportReadFailure(archive, code, session.LastErrorText());
    session.Close();
    result->SetSorted(true);

    if (displayGrid_) {
        vcl::TStringList lines;
        lines.AddStrings(result.get());
        const int rows = lines.Count() == 0 ? 2 : lines.Count() + 1;
        displayGrid_->SetRowCount(rows);
        for (int row = 1; row < rows; ++row) displayGrid_->Rows(row)->Clear();
        vcl::TStringList row;
        for (int i = 0; i < lines.Count(); ++i) {
            row.SetCommaText(lines.Strings(i));
            displayGrid_->Rows(i + 1)->Assign(&row);
        }
    }
    return result;
}

std::vector<TVEKUnACEEntry> TVEKUnACE::Entries(const std::string& archive) {
    std::vector<TVEKUnACEEntry> entries;
    if (!IsValidArchive(archive)) return entries;
    TArchiveSession session(pendingError_, archive, ACE_OPEN_LIST);
    if (!session.Open()) return entries;
    for (;;) {
        ACEEntryInfo info{};
        if (ACEReadEntryEx(session.Handle(), &info) != ACE_OK) break;
        TVEKUnACEEntry e;
        e.FileName = info.Name ? info.Name : "";
        e.UnpackedSize = info.UnpackedSize;
        e.PackedSize = info.PackedSize;
        e.FileTime = ValidFileTime(info.FileTime);
        e.ModificationTime =
            e.FileTime == info.FileTime ? info.ModificationTime : LocalUnixTime(e.FileTime);
        e.Attributes = info.Attributes;
        e.Directory = (info.Flags & ACE_ENTRY_DIRECTORY) != 0;
        e.Encrypted = (info.Flags & ACE_ENTRY_ENCRYPTED) != 0;
        e.Solid = (info.Flags & ACE_ENTRY_SOLID) != 0;
        e.VolumeName = info.VolumeName ? info.VolumeName : "";
        e.Volume = info.Volume;
        entries.push_back(std::move(e));
        if (session.Process(ACE_OP_SKIP, nullptr) != ACE_OK) break;
    }
    return entries;
}

std::string TVEKUnACE::Comment(const std::string& archive) {
    if (!IsValidArchive(archive)) return {};
    TArchiveSession session(pendingError_, archive, ACE_OPEN_LIST);
    if (!session.Open() || session.CommentSize() == 0) return {};
    return std::string(session.Comment(), strnlen(session.Comment(), kBufferSize));
}
