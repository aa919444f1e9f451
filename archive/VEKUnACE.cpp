// VEKUnACE: the archive component, its runs, its listing and the two library
// callbacks.
#include "archive/VEKUnACE.h"

#include <unace.h>

#include <cstring>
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
// Run answers with this for an empty selection, a refused archive or a missing destination
// directory, before any event has been raised.
constexpr std::int32_t kCheckFailed = 5;      // a check before the run failed

// An exception raised by a host's handler inside a library callback. It must
// not unwind through the library's C frames: the callback keeps it here and
// answers stop, and the component raises it again once the library call has
// returned.
std::exception_ptr pendingError;

// The slot is emptied before the throw. If it stayed filled, both callbacks of the next run would
// see it and answer stop at once.
void RethrowPending() {
    if (pendingError) std::rethrow_exception(std::exchange(pendingError, nullptr));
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
    TArchiveSession(const std::string& archive, std::uint32_t mode,
                    ACEChangeVolumeProcEx changeVolume = nullptr,
                    ACEProcessDataProcEx processData = nullptr, void* user = nullptr)
        : archive_(archive),
          comment_(new char[kBufferSize]()),
          extra_(new char[kBufferSize]()),
          changeVolume_(changeVolume),
          processData_(processData),
          user_(user) {
        // Both records go to a C library, so whatever is not assigned below reaches it as zero
        // rather than as stack contents.
        std::memset(&open_, 0, sizeof open_);
        std::memset(&header_, 0, sizeof header_);
        // The record points into archive_, the session's own copy, and not into the caller's
        // string. Copying is deleted because a second session would carry pointers into the first
        // one's name and buffers.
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
        // One callback is enough to choose the extended call, the one that also takes user.
        handle_ = changeVolume_ || processData_
                      ? ACEOpenArchiveEx(&open_, changeVolume_, processData_, user_)
                      : ACEOpenArchive(&open_);
        // Recorded before RethrowPending: if a handler threw while the archive was being opened,
        // the destructor still knows that it has to be closed.
        opened_ = open_.OpenResult == ACE_OK;
        RethrowPending();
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
            // After a failed full read the flags drop to 0 but header_ still holds the previous
            // entry, so callers must look at the code before they use the names or sizes.
            flags_ = code == ACE_OK ? info.Flags : 0;
            if (code == ACE_OK) FillHeader(info);
        } else {
            code = ACEReadHeader(handle_, &header_);
        }
        RethrowPending();
        return code;
    }
    void UseFullRecords() { fullRecords_ = true; }
    bool Encrypted() const { return (flags_ & ACE_ENTRY_ENCRYPTED) != 0; }
    // Works on the entry last read by ReadHeader. Callbacks may run inside the call, and an
    // exception they left is raised in place of returning the code.
    std::int32_t Process(std::int32_t operation, const char* destination) {
        std::int32_t code = ACEProcessFile(handle_, operation, destination);
        RethrowPending();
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
    if (RefVEKUnACE == this) RefVEKUnACE = nullptr;
    // Withdraws the free notification, so that a grid outliving the component does not keep it on
    // its list.
    SetDisplayGrid(nullptr);
    // Each member is emptied before its form is deleted, so the removal notice sent meanwhile
    // finds nothing to match in Notification.
    delete std::exchange(commentForm_, nullptr);
    delete std::exchange(fileExistsForm_, nullptr);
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
    // The verdict is a trial opening in list mode, and no entry is read. No callbacks are handed
    // over, so no exception can be pending afterwards.
    if (archive.empty() || !vcl::FileExists(archive)) return false;
    std::unique_ptr<char[]> comment(new char[kBufferSize]());
    ArchiveOpenRecord record;
    std::memset(&record, 0, sizeof record);
    record.ArchiveName = archive.c_str();
    record.OpenMode = ACE_OPEN_LIST;
    record.CommentBuffer = comment.get();
    record.CommentBufferSize = kBufferSize;
    const ACEHandle handle = ACEOpenArchive(&record);
    const bool opened = record.OpenResult == ACE_OK;
    ACECloseArchive(handle);
    return opened;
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
    // Once an exception is held, no further handler runs: the callbacks answer 0 until the library
    // call has returned and RethrowPending takes the exception out.
    if (pendingError || !user) return 0;
    return static_cast<TVEKUnACE*>(user)->ChangeVolume(volume, mode);
}

std::int32_t TVEKUnACE::ProcessDataProc(void* user, std::uint32_t block, std::int32_t count) {
    if (pendingError || !user) return 0;
    return static_cast<TVEKUnACE*>(user)->ProcessData(block, count);
}

std::int32_t TVEKUnACE::ChangeVolume(const char* volume, std::int32_t mode) {
    try {
        const std::string name = volume ? volume : "";
        if (mode == ACE_VOLUME_ASK) {
            const std::string prompt = "Please Insert Disk: " + name;
            DoError(ACE_ERR_VOLUME, prompt);
            // Without dialogs the answer is stop.
            if (interactive_ &&
                vcl::MessageDlg(prompt, vcl::mtError, {vcl::mbOK, vcl::mbCancel}, 0) == vcl::mrOk) {
                // The mode returned is the answer to the library. OK turns the question into
                // continue; any other outcome hands the mode back as it came.
                mode = ACE_VOLUME_CONTINUE;
            }
        }
        // Set before the event, which passes only the component, so the handler can read the new
        // volume. Run also names it in its CRC report.
        CurrentVolume = name;
        DoChangeVolume();
        if (progressForm_ && FormVEKUnAPr == progressForm_)
            progressForm_->LabelCurrArc->SetCaption(vcl::ExtractFileName(name));
        vcl::Application->ProcessMessages();
        return mode;
    } catch (...) {
        pendingError = std::current_exception();
        return 0;
    }
}

std::int32_t TVEKUnACE::ProcessData(std::uint32_t block, std::int32_t count) {
    try {
        // Both fields are filled before the event for the same reason as CurrentVolume: the
        // handler gets nothing but the component.
        DataBlock = block;
        DataSize = count;
        DoProcessData();
        if (progressForm_ && FormVEKUnAPr == progressForm_) {
            vcl::TProgressBar* bar = progressForm_->ProgressBarMain;
            // Added in 64 bits because the sum can pass the range of int: position 2147480000 plus
            // 32768 is 2147512768, which is then held at 2147483647.
            const long long sum = static_cast<long long>(bar->Position()) + count;
            const long long top = std::numeric_limits<int>::max();
            const long long bottom = std::numeric_limits<int>::min();
            bar->SetPosition(static_cast<int>(sum > top ? top : sum < bottom ? bottom : sum));
        }
        // Pumping messages lets a click on the dialog's Cancel button arrive during the run; the
        // flag it sets is read straight afterwards.
        vcl::Application->ProcessMessages();
        return ACECancelProcess ? 0 : 1;
    } catch (...) {
        pendingError = std::current_exception();
        return 0;
    }
}

// ---------------------------------------------------------------------------
// The runs.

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

// Returns the code that ended the walk. The loop leaves only on a code other than ACE_OK, so even
// a complete walk returns what the last ReadHeader answered when it found no further entry.
// Callers must not take ACE_OK as the sign of success.
std::int32_t TVEKUnACE::Run(TRunKind kind, const vcl::TStringList* selection,
                            const std::string& archive, const std::string& destination) {
    bool overwriteAll = false;
    const bool selected = kind == TRunKind::ExtractSelected;
    const bool test = kind == TRunKind::Test;

    if (selected && (!selection || selection->Count() == 0)) return kCheckFailed;
    if (!IsValidArchive(archive)) return kCheckFailed;
    // A test writes nothing and comes with an empty destination, so the directory check is left
    // out for it.
    if (!test && !vcl::DirectoryExists(destination)) return kCheckFailed;

    // The selected run hands the library no callbacks: no disk prompt, no
    // progress and no cancel while it works.
    TArchiveSession session(archive, ACE_OPEN_EXTRACT, selected ? nullptr : &ChangeVolumeProc,
                            selected ? nullptr : &ProcessDataProc, selected ? nullptr : this);
    // A password given by the host: the entries' flags tell a wrong one from
    // damage.
    if (!password_.empty()) session.UseFullRecords();
    if (!session.Open()) return session.OpenResult();
    // The library takes the password by handle, so this has to follow a successful opening; it
    // precedes the first header so that the whole walk has it.
    session.SetPassword(password_);
    // A selected run raises its event before the first header is read; the other kinds do so
    // further down, once the dialog is up and CurrentFile is set.
    if (selected) DoBeforeExtract();

    // The first header is read ahead of the loop because the dialog needs the entry's name, volume
    // and size before it is shown.
    std::int32_t code = session.ReadHeader();
    if (code != ACE_OK) return code;
    if (!selected) CurrentFile = session.FileName();
    ShowComment(session.CommentSize(), session.Comment());

    TProgressDialog progress;
    const bool showProgress = showProgressDlg_ && interactive_;
    // Declared after progress and therefore destroyed before it: when an exception leaves the run,
    // progressForm_ is already null by the time the form is deleted.
    struct TRunDialog {  // the callbacks see the run's dialog while it lives
        TFormVEKUnAPr*& slot;
        ~TRunDialog() { slot = nullptr; }
    } runDialog{progressForm_};
    if (showProgress) {
        progress.Create(this);
        TFormVEKUnAPr* form = progress.Live();
        progressForm_ = form;
        if (kind == TRunKind::ExtractAll) form->SetCaption("Extract in progress ...");
        if (test) form->SetCaption("Test in progress ...");
        form->LabelCurrArc->SetCaption(vcl::ExtractFileName(session.VolumeName()));
        form->LabelCurrFile->SetCaption(session.FileName());
        form->LabelExtractTo->SetCaption(test ? std::string("N/A") : destination);
        form->ProgressBarMain->SetPosition(0);
        form->ProgressBarMain->SetMax(BarMax(session.Header().UnpackedSize));
        form->Show();
        // Paints the form at once, since the walk below does not return to the message loop by
        // itself.
        form->Update();
    }
    if (selected) CurrentFile = session.FileName();
    if (!selected) FireBefore(kind);

    const char* target = test ? nullptr : destination.c_str();
    const char* passwordTarget = test ? "" : destination.c_str();
    while (code == ACE_OK) {
        if (TFormVEKUnAPr* form = progress.Live()) {
            ShowEntryInProgress(form, session.FileName(), session.Header().UnpackedSize);
            form->Update();
        }
        // Raised for each entry, including one that a selected run is about to skip.
        FireDuring(kind);
        std::int32_t operation = test ? ACE_OP_TEST : ACE_OP_EXTRACT;
        // An entry outside the selection is still processed, as a skip, because that is what moves
        // the library on to the next header.
        if (selected && !IsSelected(selection, session.FileName())) operation = ACE_OP_SKIP;
        code = session.Process(operation, target);

        // Act on the entry's code: go on with the next header, or stop the walk
        // with the code the run returns.
        bool goOn = false;
        // Replacing a file or retrying with a password yields a new code that needs the same
        // treatment, so clearing settled sends it through the switch again. An entry that exists,
        // is replaced and then fails its checksum takes two passes: the first extracts again, the
        // second reports the CRC error and leaves goOn false.
        for (bool settled = false; !settled;) {
            settled = true;
            switch (code) {
            case ACE_OK: goOn = true; break;
            case ACE_ERR_CRC:
                // With the host's password set, a CRC error on an encrypted
                // entry is that password being wrong.
                if (!password_.empty() && session.Encrypted()) {
                    code = RetryPassword(session.Handle(), session.FileName(), operation,
                                         passwordTarget, true);
                    // ACE_ERR_PASSWORD_NEEDED from the retry is final and ends the walk. Sent
                    // through the switch again it would ask for yet another password; other codes
                    // are judged like any first result.
                    if (code == ACE_OK) goOn = true;
                    else if (code != ACE_ERR_PASSWORD_NEEDED) settled = false;
                    break;
                }
                Report(code, "CRC Error!\r\nFile: " + session.FileName() +
                                 "\r\nArchive: " + CurrentVolume);
                break;
            case ACE_ERR_EXISTS: {
                // "&Overwrite" and "Overwrite &All" extract the entry again,
                // replacing the file; with the overwrite-all flag set that happens
                // without a question.
                bool replace = overwriteAll;
                if (!replace) {
                    const TFileExistsAction answer = AskFileExists(session.FileName());
                    if (answer == faCancel) break;  // stop with 11
                    if (answer == faOverwrite) {
                        overwriteAll = false;
                        replace = true;
                    } else if (answer == faOverwriteAll) {
                        overwriteAll = true;
                        replace = true;
                    }
                }
                // A file that is kept counts as dealt with. So does an entry that still answers
                // ACE_ERR_EXISTS when extracted with replacement; without the test of operation it
                // would be repeated for ever.
                if (!replace || operation != ACE_OP_EXTRACT) {
                    goOn = true;
                    break;
                }
                operation = ACE_OP_EXTRACT_REPLACE;
                code = session.Process(operation, target);
                settled = false;
                break;
            }
            case ACE_END_ARCHIVE: Report(code, "End of archive"); break;
            case ACE_ERR_PASSWORD_NEEDED:
                // The retry repeats the operation the library refused.
                code = RetryPassword(session.Handle(), session.FileName(), operation,
                                     passwordTarget, false);
                if (code == ACE_OK) goOn = true;
                else if (code != ACE_ERR_PASSWORD_NEEDED) settled = false;
                break;
            // Ends the walk with its code alone, without OnError or a message box.
            case ACE_STOP: break;
            default: Report(code, "General Error: " + vcl::IntToStr(code)); break;
            }
        }
        if (!goOn) break;

        code = session.ReadHeader();
        // After a complete walk the name is empty when the after event runs. A walk stopped by the
        // break above leaves it at the entry that stopped it.
        CurrentFile = code == ACE_OK ? session.FileName() : std::string();
    }

    // Raised while the archive is still open and the dialog still exists. The destructors of
    // session and progress then find nothing left to do.
    FireAfter(kind);
    session.Close();
    progress.Free();
    return code;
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
    if (displayGrid_) {
        // Two rows are the captions and one blank line. Clearing that line removes an earlier
        // listing, so a call that fails further down does not leave old entries on display.
        displayGrid_->SetRowCount(2);
        displayGrid_->Rows(1)->Clear();
        for (int col = 0; col < 5; ++col) displayGrid_->SetCells(col, 0, kCaptions[col]);
    }

    // Each early return hands back this list while it is still empty, so the caller gets an object
    // and not null when the archive cannot be read.
    auto result = std::make_unique<vcl::TStringList>();
    if (!IsValidArchive(archive)) return result;

    TArchiveSession session(archive, ACE_OPEN_LIST);
    if (!session.Open()) return result;
    session.SetPassword(password_);
    std::int32_t code = session.ReadHeader();
    if (code != ACE_OK) return result;
    ShowComment(session.CommentSize(), session.Comment());

    vcl::TStringList fields;
    while (code == ACE_OK) {
        const EntryHeaderRecord& h = session.Header();
        fields.Add(session.FileName());
        fields.Add(vcl::UIntToStr(h.UnpackedSize));
        fields.Add(vcl::UIntToStr(h.PackedSize));
        fields.Add(vcl::FormatDateTime(
            "mm/dd/yyyy", vcl::FileDateToDateTime(static_cast<std::int32_t>(h.FileTime))));
        // The first five fields match the captions; the volume name added next is a sixth without
        // one.
        fields.Add(RatioText(h.PackedSize, h.UnpackedSize));
        fields.Add(vcl::ExtractFileName(session.VolumeName()));
        // CommaText puts quotation marks around a field with a space or comma in it, so a name
        // such as my file.txt comes back as one field when SetCommaText splits the line for the
        // grid.
        result->Add(fields.CommaText());
        fields.Clear();
        code = session.Process(ACE_OP_SKIP, nullptr);
        // A failed skip ends the walk, and the lines gathered so far are still returned.
        if (code == ACE_OK) code = session.ReadHeader();
    }
    session.Close();
    // Sorted once after the walk, by whole lines and so chiefly by the filename at their start.
    // The grid is filled afterwards to show the same order.
    result->SetSorted(true);

    if (displayGrid_) {
        vcl::TStringList lines;
        lines.AddStrings(result.get());
        // Three entries need four rows, one of them for the captions; an empty listing keeps its
        // one blank row. The rows are cleared first because the grid may still hold cells from a
        // longer listing.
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

// Takes the full records straight from the library instead of through ReadHeader, so sizes do not
// pass through Size32. The grid and the comment window are not touched.
std::vector<TVEKUnACEEntry> TVEKUnACE::Entries(const std::string& archive) {
    std::vector<TVEKUnACEEntry> entries;
    if (!IsValidArchive(archive)) return entries;
    TArchiveSession session(archive, ACE_OPEN_LIST);
    if (!session.Open()) return entries;
    for (;;) {
        ACEEntryInfo info{};
        // The end of the archive and a failure look alike here: either stops the loop, and the
        // entries read until then are returned.
        if (ACEReadEntryEx(session.Handle(), &info) != ACE_OK) break;
        TVEKUnACEEntry e;
        e.FileName = info.Name ? info.Name : "";
        e.UnpackedSize = info.UnpackedSize;
        e.PackedSize = info.PackedSize;
        e.ModificationTime = info.ModificationTime;
        e.FileTime = info.FileTime;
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
