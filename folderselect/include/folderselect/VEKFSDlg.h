// VEKFSDlg: TVEKFolderSelectDlg, the component that lets the user choose a
// folder, and TVEKFSDlg, the folder browser it shows.
//
// Execute builds a browser for the one call, dresses it with the component's
// settings (border, caption, font, size, position), shows it modally and
// frees it again. In the browser the user walks the folders of every drive,
// may create a folder below the current one (New Folder) and accepts the
// folder the list has opened with OK; a folder that is only highlighted is
// not chosen.
//
//   auto* dlg = new TVEKFolderSelectDlg(form);   // the form frees it
//   dlg->SetDefaultDirectory("/data");
//   dlg->SetSingleClick(false);                   // a double click opens
//   if (dlg->Execute())
//     extractTo = dlg->SelectedDirectory();       // "/data/New Folder"
//
// Settings take effect at the next Execute. Execute catches nothing: a
// DefaultDirectory that is no folder raises EInOutError out of it, with the
// browser freed and SelectedDirectory unchanged. Errors inside the shown
// browser (a folder that cannot be created) are reported there by the
// application's exception handler and the browser stays open.
#pragma once

#include <string>

#include "folderselect/VEKFSPkg_export.h"
#include "vcl/Buttons.h"
#include "vcl/Classes.h"
#include "vcl/ExtCtrls.h"
#include "vcl/FileCtrl.h"
#include "vcl/Forms.h"
#include "vcl/Graphics.h"
#include "vcl/StdCtrls.h"

// The folder browser: the current directory on top, the folder list, the
// drive list, New Folder, OK and Cancel. Its current directory is the
// list's Directory.
class VEKFSPKG_API TVEKFSDlg : public vcl::TForm {
public:
    explicit TVEKFSDlg(vcl::TComponent* owner);
    ~TVEKFSDlg() override;

    vcl::TLabel* Label1 = nullptr;  // shows the current directory
    vcl::TDirectoryListBox* DirectoryListBoxFolderSelected = nullptr;
    vcl::TPanel* Panel1 = nullptr;
    vcl::TDriveComboBox* DriveComboBox1 = nullptr;
    vcl::TBitBtn* BitBtnNewFolder = nullptr;
    vcl::TBitBtn* BitBtnExtractTo = nullptr;  // OK
    vcl::TBitBtn* Cancel = nullptr;

    // The folder name that New Folder proposes below the current directory.
    std::string ProposedFolderName;
    // A single click on a folder opens it (else it only highlights it).
    bool SingleClickOpen = false;

    // New Folder: asks for the path, creates the folder unless it exists and
    // opens it. A failed creation raises EInOutError.
    void BitBtnNewFolderClick(vcl::TObject* sender);
    // A click on the list: opens the clicked folder when SingleClickOpen is
    // set (the mouse's clicks; the arrow keys only highlight).
    void DirectoryListBoxFolderSelectedClick(vcl::TObject* sender);
};

class VEKFSPKG_API TVEKFolderSelectDlg : public vcl::TComponent {
public:
    explicit TVEKFolderSelectDlg(vcl::TComponent* owner);
    ~TVEKFolderSelectDlg() override;

    // --- published ----------------------------------------------------------
    // The folder the browser opens in; empty: the process's current directory.
    const std::string& DefaultDirectory() const { return defaultDirectory_; }
    void SetDefaultDirectory(const std::string& v) { defaultDirectory_ = v; }
    // The name New Folder proposes (default "New Folder").
    const std::string& NewFolderName() const { return newFolderName_; }
    void SetNewFolderName(const std::string& v) { newFolderName_ = v; }
    // A single click opens a folder (default true).
    bool SingleClick() const { return singleClick_; }
    void SetSingleClick(bool v) { singleClick_ = v; }
    // Informational only (default "1.0").
    const std::string& Version() const { return version_; }
    void SetVersion(const std::string& v) { version_ = v; }
    // The browser's window settings (defaults: system menu, minimise and
    // maximise; bsDialog; 0; "Select a Folder"; fsNormal; 364; poScreenCenter;
    // 264). Height and Width are the outer size, frame included.
    vcl::TBorderIcons BorderIcons() const { return borderIcons_; }
    void SetBorderIcons(vcl::TBorderIcons v) { borderIcons_ = v; }
    vcl::TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(vcl::TFormBorderStyle v) { borderStyle_ = v; }
    int BorderWidth() const { return borderWidth_; }
    void SetBorderWidth(int v) { borderWidth_ = v; }
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& v) { caption_ = v; }
    vcl::TFormStyle FormStyle() const { return formStyle_; }
    void SetFormStyle(vcl::TFormStyle v) { formStyle_ = v; }
    int Height() const { return height_; }
    void SetHeight(int v) { height_ = v; }
    vcl::TPosition Position() const { return position_; }
    void SetPosition(vcl::TPosition v) { position_ = v; }
    int Width() const { return width_; }
    void SetWidth(int v) { width_ = v; }

    // --- public -------------------------------------------------------------
    // The browser's font (owned; the VCL's default attributes until changed).
    vcl::TFont* Font() const { return font_; }
    // The folder chosen by the last Execute that ended with OK; empty after a
    // cancelled one and before the first.
    const std::string& SelectedDirectory() const { return selectedDirectory_; }

    // Shows the browser modally; true when the user closed it with OK.
    bool Execute();

private:
    std::string defaultDirectory_;
    std::string newFolderName_;
    bool singleClick_;
    std::string version_;
    vcl::TBorderIcons borderIcons_;
    vcl::TFormBorderStyle borderStyle_;
    int borderWidth_;
    std::string caption_;
    vcl::TFont* font_;
    vcl::TFormStyle formStyle_;
    int height_;
    vcl::TPosition position_;
    int width_;
    std::string selectedDirectory_;
    TVEKFSDlg* browser_ = nullptr;  // only while Execute runs
};

namespace Vekfsdlg {
// Puts TVEKFolderSelectDlg on the palette page "VEK 4".
VEKFSPKG_API void Register();
}  // namespace Vekfsdlg

// The same, for a loader that looks the package's registration up by name.
extern "C" VEKFSPKG_API void VEKFSPkg_Register();
