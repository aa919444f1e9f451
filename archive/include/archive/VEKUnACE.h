// VEKUnACE: TVEKUnACE, the non-visual component that lists, tests and
// extracts ACE archives through the unace library.
//
// Settings (DisplayGrid, ShowProgressDlg, ShowCommentsDlg, Version, Password,
// Interactive) take effect at the next call. A run shows the archive
// comment, a progress dialog with Cancel, a prompt for a missing volume, the
// overwrite question, the password prompt and its error messages (all of
// them only while Interactive is true); it fires its events with the
// component as Sender and returns the library's last result code (5 when a
// check before the run failed; never 0). Errors are shown, not raised; every
// failure, shown or not, reaches OnError with its reason; an exception raised
// by a host's event handler passes to the caller after the archive has been
// closed and the run's dialogs freed.
//
//   auto* ace = new TVEKUnACE(form);
//   ace->SetShowCommentsDlg(false);
//   ace->AfterExtract = vcl::Method(this, &TMainForm::AceAfterExtract);
//   if (ace->IsValidArchive(path)) {
//     std::int32_t code = ace->ExtractAllFiles(path, "/home/me/out");  // 128: done
//     std::unique_ptr<vcl::TStringList> toc = ace->RetrieveHeaderList(path);
//   }
//
// A host with no person in front of it turns the windows off and answers
// through events instead:
//
//   ace->SetInteractive(false);                 // no window, no message box
//   ace->SetPassword("1234");                   // given before the first entry
//   ace->OnFileExists = [](vcl::TObject*, const std::string&, TFileExistsAction& a) {
//       a = faSkip;                             // keep what is there
//   };
//   ace->OnError = [](vcl::TObject*, std::int32_t code, const std::string& text) {
//       std::fprintf(stderr, "%d: %s\n", code, text.c_str());
//   };
//   for (const TVEKUnACEEntry& e : ace->Entries(path)) ...
//
// One run at a time in a process: a run or listing asked for while a run is
// in progress (from an event handler, or from host code that the run's
// message pump reaches) returns at once, touching nothing: a run with 5, a
// listing with an empty list, each with OnError "a run is already in
// progress". The library callbacks reach the component whose run it is, so
// several live components each get only their own runs' events; RefVEKUnACE
// still names the most recently constructed one.
//
// Times: FileTime is the DOS date and time as stored, the local time of the
// machine that packed the entry, with no zone; ModificationTime is that time
// read as local time of this machine, in Unix seconds (UTC). A stored time
// that is not a valid one (second 60, month 13, ...) is clamped to the
// nearest valid one, in the listing and in Entries alike.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archive/VEKUAPkg_export.h"
#include "vcl/Classes.h"
#include "vcl/Grids.h"

class TFormVEKUnACT;
class TFormVEKUnAFE;
class TFormVEKUnAPr;

// The answer to an existing target file (OnFileExists).
enum TFileExistsAction {
    faAsk,           // show the overwrite question (without dialogs: keep the file)
    faOverwrite,     // replace this file
    faOverwriteAll,  // replace this one and every later one of the run
    faSkip,          // keep the file and go on
    faCancel         // keep the file and stop the run (it returns 11)
};

// Asked before the password dialog would be: a Password filled in replaces
// the dialog, Cancel stops the run as the dialog's Cancel does.
using TPasswordEvent = std::function<void(vcl::TObject* Sender, const std::string& FileName,
                                          std::string& Password, bool& Cancel)>;
// Asked before the overwrite question; Action starts as faAsk.
using TFileExistsEvent = std::function<void(vcl::TObject* Sender, const std::string& FileName,
                                            TFileExistsAction& Action)>;
// Every failure of a run or listing, with a reason a program can log: the
// message the component shows (or, without dialogs, would show), or for a
// failure it shows nothing for, the reason ("archive not found: x.ace",
// "destination folder missing: /x", the library's text for its code, with
// the system's reason where a call failed). Code is the code the call
// returns, or the library's code of the failure.
using TErrorEvent =
    std::function<void(vcl::TObject* Sender, std::int32_t Code, const std::string& Message)>;

// One entry of an archive as Entries gives it.
struct TVEKUnACEEntry {
    std::string FileName;  // whole name, '/' separated
    std::uint64_t UnpackedSize = 0;
    std::uint64_t PackedSize = 0;
    std::int64_t ModificationTime = 0;  // Unix seconds: FileTime read as local time
    std::uint32_t FileTime = 0;         // DOS date and time as stored (local, no zone)
    std::uint32_t Attributes = 0;       // DOS attributes
    bool Directory = false;
    bool Encrypted = false;
    bool Solid = false;
    std::string VolumeName;    // the volume file that holds the entry's first piece
    std::uint32_t Volume = 0;  // its number, 0 for the first
};

class VEKUAPKG_API TVEKUnACE : public vcl::TComponent {
public:
    explicit TVEKUnACE(vcl::TComponent* owner);
    ~TVEKUnACE() override;

    // --- settings ------------------------------------------------------------
    // The grid that RetrieveHeaderList fills; referenced, never owned.
    vcl::TStringGrid* DisplayGrid() const { return displayGrid_; }
    void SetDisplayGrid(vcl::TStringGrid* grid);
    // The runs show the progress dialog (default true).
    bool ShowProgressDlg() const { return showProgressDlg_; }
    void SetShowProgressDlg(bool v) { showProgressDlg_ = v; }
    // The comment step shows the comment window (default true).
    bool ShowCommentsDlg() const { return showCommentsDlg_; }
    void SetShowCommentsDlg(bool v) { showCommentsDlg_ = v; }
    // Informative only.
    const std::string& Version() const { return version_; }
    void SetVersion(const std::string& v) { version_ = v; }
    // Handed to the library before the first entry of every run and listing
    // (default empty: none).
    // Published for the designer but never written into a form file; wiped
    // from memory when replaced and when the component is destroyed.
    const std::string& Password() const { return password_; }
    void SetPassword(const std::string& v);
    // Windows and messages are allowed (default true). When false, the
    // component shows nothing at all: passwords come from Password or
    // OnPassword, existing files are answered by OnFileExists (else kept),
    // a missing volume stops the run, and errors reach only OnError.
    bool Interactive() const { return interactive_; }
    void SetInteractive(bool v) { interactive_ = v; }

    // --- events ----------------------------------------------------------------
    vcl::TNotifyEvent BeforeExtract;  // once per extraction run
    vcl::TNotifyEvent DuringExtract;  // before each entry, skipped ones too
    vcl::TNotifyEvent AfterExtract;   // once, after the walk over the entries
    vcl::TNotifyEvent BeforeTest;
    vcl::TNotifyEvent DuringTest;
    vcl::TNotifyEvent AfterTest;
    vcl::TNotifyEvent OnChangeVolume;  // CurrentVolume was set
    vcl::TNotifyEvent OnProcessData;   // DataBlock and DataSize were set
    TPasswordEvent OnPassword;         // an entry needs a password
    TFileExistsEvent OnFileExists;     // an entry's target file exists
    TErrorEvent OnError;               // a message, shown or not

    // --- state, written by the component -------------------------------------
    std::string CurrentVolume;  // the volume the library reported last
    std::string CurrentFile;    // the entry the run is at ("" after the walk)
    std::uint32_t DataBlock = 0;
    std::int32_t DataSize = 0;

    // --- operations ------------------------------------------------------------
    // True when the file exists and the library opens it for listing.
    bool IsValidArchive(const std::string& archive);
    // The table of contents, one comma-text line of six fields per entry
    // (name, unpacked size, packed size, date, ratio, volume file name),
    // sorted; also shown in DisplayGrid when it is assigned.
    std::unique_ptr<vcl::TStringList> RetrieveHeaderList(const std::string& archive);
    // The table of contents as records, in archive order; empty when the
    // archive is not valid. Shows nothing and fires no event.
    std::vector<TVEKUnACEEntry> Entries(const std::string& archive);
    // The archive comment ("" when it has none or is not valid). Shows
    // nothing, fires no event and leaves the comment window alone.
    std::string Comment(const std::string& archive);
    std::int32_t ExtractAllFiles(const std::string& archive, const std::string& destination);
    // Extracts the entries whose names (compared with a..z folded) are in
    // selection and skips the others.
    std::int32_t ExtractSelectedFiles(const vcl::TStringList* selection, const std::string& archive,
                                      const std::string& destination);
    std::int32_t TestAllFiles(const std::string& archive);
    // Asks for the password of the entry last read from the open archive and
    // has the library process it again with operation and destination; true
    // when that worked.
    bool ProcessPassword(std::int32_t handle, std::int32_t operation, const char* destination);

protected:
    void DoBeforeExtract();
    void DoDuringExtract();
    void DoAfterExtract();
    void DoBeforeTest();
    void DoDuringTest();
    void DoAfterTest();
    void DoChangeVolume();
    void DoProcessData();
    void DoPassword(const std::string& fileName, std::string& password, bool& cancel);
    void DoFileExists(const std::string& fileName, TFileExistsAction& action);
    void DoError(std::int32_t code, const std::string& message);
    // Forgets the grid and the owned windows when they are destroyed.
    void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

private:
    enum class TRunKind { ExtractAll, ExtractSelected, Test };
    struct TRun;  // the working state of one run
    // What acting on an entry's result code leads to.
    enum class TNext { GoOn, Stop, Again /* act on the new code */ };

    VEKUAPKG_NO_EXPORT std::int32_t Run(TRunKind kind, const vcl::TStringList* selection,
                                        const std::string& archive, const std::string& destination);
    // The steps of a run, in their order.
    VEKUAPKG_NO_EXPORT bool RefusedDuringRun();
    VEKUAPKG_NO_EXPORT bool CheckBeforeRun(TRunKind kind, const vcl::TStringList* selection,
                                           const std::string& archive,
                                           const std::string& destination);
    VEKUAPKG_NO_EXPORT bool OpenForRun(TRun& run);
    VEKUAPKG_NO_EXPORT void ShowProgressDialog(TRun& run);
    VEKUAPKG_NO_EXPORT std::int32_t WalkEntries(TRun& run);
    VEKUAPKG_NO_EXPORT void ShowEntry(TRun& run);
    VEKUAPKG_NO_EXPORT std::int32_t ProcessEntry(TRun& run, bool& goOn);
    VEKUAPKG_NO_EXPORT TNext ActOnCode(TRun& run, std::int32_t& operation, std::int32_t& code);
    VEKUAPKG_NO_EXPORT TNext AnswerExisting(TRun& run, std::int32_t& operation, std::int32_t& code);
    VEKUAPKG_NO_EXPORT TNext AnswerPassword(TRun& run, std::int32_t operation, std::int32_t& code,
                                            bool wrongGiven);
    // IsValidArchive, with the reason of a refusal in OnError.
    VEKUAPKG_NO_EXPORT bool CheckArchive(const std::string& archive);
    // A header read ended the walk with something other than its end.
    VEKUAPKG_NO_EXPORT void ReportReadFailure(const std::string& archive, std::int32_t code,
                                              const char* reason);
    // IsValidArchive's open: its OpenResult, or -1 without a file (the
    // system's reason of a failed open is left in openReason_).
    VEKUAPKG_NO_EXPORT std::int32_t ValidityCode(const std::string& archive);
    // Raises the exception a host's handler left in a callback, if any.
    VEKUAPKG_NO_EXPORT void RethrowPending();
    VEKUAPKG_NO_EXPORT void ShowComment(std::uint32_t commentSize, const char* comment);
    VEKUAPKG_NO_EXPORT void FireBefore(TRunKind kind);
    VEKUAPKG_NO_EXPORT void FireDuring(TRunKind kind);
    VEKUAPKG_NO_EXPORT void FireAfter(TRunKind kind);
    // OnError, then the message box when windows are allowed.
    VEKUAPKG_NO_EXPORT void Report(std::int32_t code, const std::string& message);
    // The overwrite question for an existing target: the host's answer, or
    // the dialog's.
    VEKUAPKG_NO_EXPORT TFileExistsAction AskFileExists(const std::string& fileName);
    // An entry needs a password (wrongGiven: the Password given was wrong):
    // the host's, the dialog's, or none. The code to act on: 0 to go on, 131
    // to stop, or what the library answered the retry.
    VEKUAPKG_NO_EXPORT std::int32_t RetryPassword(std::int32_t handle, const std::string& fileName,
                                                  std::int32_t operation, const char* destination,
                                                  bool wrongGiven);

    // What the library's callbacks do, for the component whose run it is.
    VEKUAPKG_NO_EXPORT std::int32_t ChangeVolume(const char* volume, std::int32_t mode);
    VEKUAPKG_NO_EXPORT std::int32_t ProcessData(std::uint32_t block, std::int32_t count);
    VEKUAPKG_NO_EXPORT static std::int32_t ChangeVolumeProc(void* user, const char* volume,
                                                            std::int32_t mode);
    VEKUAPKG_NO_EXPORT static std::int32_t ProcessDataProc(void* user, std::uint32_t block,
                                                           std::int32_t count);

    vcl::TStringGrid* displayGrid_ = nullptr;
    bool showProgressDlg_ = true;
    bool showCommentsDlg_ = true;
    std::string version_;
    std::string password_;
    bool interactive_ = true;
    // An exception raised by a host's handler inside a library callback. It
    // must not unwind through the library's C frames: the callback keeps it
    // here and answers stop, and the component raises it again once the
    // library call has returned.
    std::exception_ptr pendingError_;
    std::string openReason_;
    TFormVEKUnAPr* progressForm_ = nullptr;  // the progress dialog of this component's run
    TFormVEKUnACT* commentForm_ = nullptr;
    TFormVEKUnAFE* fileExistsForm_ = nullptr;
};

// The most recently constructed TVEKUnACE while it lives, else nullptr.
extern VEKUAPKG_API TVEKUnACE* RefVEKUnACE;

namespace VEKUnACE {
// Puts TVEKUnACE on the palette page "VEK 4".
VEKUAPKG_API void Register();
}  // namespace VEKUnACE

// The same, for a loader that finds it by name.
extern "C" VEKUAPKG_API void VEKUAPkg_Register();
