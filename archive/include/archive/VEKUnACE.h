// VEKUnACE: TVEKUnACE, the non-visual component that lists, tests and
// extracts ACE archives through the unace library.
//
// Settings (DisplayGrid, ShowProgressDlg, ShowCommentsDlg, Version) take
// effect at the next call. A run shows the archive comment, a progress dialog
// with Cancel, a prompt for a missing volume, the overwrite question, the
// password prompt and its error messages; it fires its events with the
// component as Sender and returns the library's last result code (5 when a
// check before the run failed; never 0). Errors are shown, not raised; an
// exception raised by a host's event handler passes to the caller after the
// archive has been closed and the run's dialogs freed.
//
//   auto* ace = new TVEKUnACE(form);
//   ace->SetShowCommentsDlg(false);
//   ace->AfterExtract = vcl::Method(this, &TMainForm::AceAfterExtract);
//   if (ace->IsValidArchive(path)) {
//     std::int32_t code = ace->ExtractAllFiles(path, "/home/me/out");  // 128: done
//     std::unique_ptr<vcl::TStringList> toc = ace->RetrieveHeaderList(path);
//   }
//
// One run at a time: the library callbacks reach the component through
// RefVEKUnACE, the most recently constructed one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "archive/VEKUAPkg_export.h"
#include "vcl/Classes.h"
#include "vcl/Grids.h"

class TFormVEKUnACT;
class TFormVEKUnAFE;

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

    // --- events ----------------------------------------------------------------
    vcl::TNotifyEvent BeforeExtract;  // once per extraction run
    vcl::TNotifyEvent DuringExtract;  // before each entry, skipped ones too
    vcl::TNotifyEvent AfterExtract;   // once, after the walk over the entries
    vcl::TNotifyEvent BeforeTest;
    vcl::TNotifyEvent DuringTest;
    vcl::TNotifyEvent AfterTest;
    vcl::TNotifyEvent OnChangeVolume;  // CurrentVolume was set
    vcl::TNotifyEvent OnProcessData;   // DataBlock and DataSize were set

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
    // Forgets the grid and the owned windows when they are destroyed.
    void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

private:
    enum class TRunKind { ExtractAll, ExtractSelected, Test };

    VEKUAPKG_NO_EXPORT std::int32_t Run(TRunKind kind, const vcl::TStringList* selection,
                                        const std::string& archive, const std::string& destination);
    VEKUAPKG_NO_EXPORT void ShowComment(std::uint32_t commentSize, const char* comment);
    VEKUAPKG_NO_EXPORT void FireBefore(TRunKind kind);
    VEKUAPKG_NO_EXPORT void FireDuring(TRunKind kind);
    VEKUAPKG_NO_EXPORT void FireAfter(TRunKind kind);

    // The library's callbacks; they reach the component through RefVEKUnACE.
    VEKUAPKG_NO_EXPORT static std::int32_t ChangeVolumeProc(const char* volume, std::int32_t mode);
    VEKUAPKG_NO_EXPORT static std::int32_t ProcessDataProc(std::uint32_t block, std::int32_t count);

    vcl::TStringGrid* displayGrid_ = nullptr;
    bool showProgressDlg_ = true;
    bool showCommentsDlg_ = true;
    std::string version_;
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
