#include "folderselect/VEKFSDlg.h"

#include "folderselect/VEKNFDlg.h"
#include "vcl/SysUtils.h"

// ---------------------------------------------------------------------------
// TVEKFSDlg

TVEKFSDlg::TVEKFSDlg(vcl::TComponent* owner) : TForm(owner, ":/VEKFSPkg/VEKFSDlg.ui") {
    VCL_BIND(Label1);
    VCL_BIND(DirectoryListBoxFolderSelected);
    VCL_BIND(Panel1);
    VCL_BIND(DriveComboBox1);
    VCL_BIND(BitBtnNewFolder);
    VCL_BIND(BitBtnExtractTo);
    VCL_BIND(Cancel);
    VCL_PUBLISH(BitBtnNewFolderClick);
    VCL_PUBLISH(DirectoryListBoxFolderSelectedClick);
}

// The new-folder dialogs are owned and go with the form (FormVEKNFDlg is
// cleared by the one it names).
TVEKFSDlg::~TVEKFSDlg() = default;

void TVEKFSDlg::BitBtnNewFolderClick(vcl::TObject*) {
    auto* dialog = new TFormVEKNFDlg(this);
    FormVEKNFDlg = dialog;

    const std::string dir = DirectoryListBoxFolderSelected->Directory();
    std::string proposal = dir;
    if (dir.empty() || dir.back() != vcl::PathDelim()) proposal += vcl::PathDelim();
    proposal += ProposedFolderName;
    dialog->EditNewFolderName->SetText(proposal);

    dialog->ShowModal();
    if (dialog->ModalResult() != vcl::mrOk) return;  // it stays, hidden, until the form goes

    // The text as the user left it: a full path, or any other path typed over
    // it. A relative one names a folder below the folder on screen, not below
    // the process's working directory, which this list never changes.
    std::string target = dialog->EditNewFolderName->Text();
    if (!target.empty() && vcl::ExtractFileDrive(target).empty())
        target = vcl::IncludeTrailingPathDelimiter(dir) + target;
    if (!vcl::DirectoryExists(target)) vcl::MkDir(target);
    DirectoryListBoxFolderSelected->SetDirectory(target);
    DirectoryListBoxFolderSelected->Update();
}

// Single-click opening is the mouse's: the arrow keys only move the
// highlight (opening each folder they pass would leave no way down but one
// step at a time), and Enter opens it.
void TVEKFSDlg::DirectoryListBoxFolderSelectedClick(vcl::TObject*) {
    if (SingleClickOpen && !DirectoryListBoxFolderSelected->ClickFromKeyboard())
        DirectoryListBoxFolderSelected->OpenCurrent();
}

// ---------------------------------------------------------------------------
// TVEKFolderSelectDlg

TVEKFolderSelectDlg::TVEKFolderSelectDlg(vcl::TComponent* owner)
    : TComponent(owner),
      newFolderName_("New Folder"),
      singleClick_(true),
      version_("1.0"),
      borderIcons_{vcl::biSystemMenu, vcl::biMinimize, vcl::biMaximize},
      borderStyle_(vcl::bsDialog),
      borderWidth_(0),
      caption_("Select a Folder"),
      font_(new vcl::TFont),
      formStyle_(vcl::fsNormal),
      height_(364),
      position_(vcl::poScreenCenter),
      width_(264) {}

TVEKFolderSelectDlg::~TVEKFolderSelectDlg() { delete font_; }

bool TVEKFolderSelectDlg::Execute() {
    // The browser lives for this call only; it goes (with its new-folder
    // dialogs) also when an exception passes.
    struct BrowserScope {
        TVEKFSDlg*& ref;
        TVEKFSDlg* browser;
        ~BrowserScope() {
            ref = nullptr;
            delete browser;
        }
    };
    BrowserScope scope{browser_, new TVEKFSDlg(vcl::Application)};
    TVEKFSDlg* browser = scope.browser;
    browser_ = browser;

    if (!defaultDirectory_.empty())
        browser->DirectoryListBoxFolderSelected->SetDirectory(defaultDirectory_);
    browser->ProposedFolderName = newFolderName_;
    browser->SingleClickOpen = singleClick_;

    browser->SetBorderIcons(borderIcons_);
    browser->SetBorderStyle(borderStyle_);
    browser->SetBorderWidth(borderWidth_);
    browser->SetCaption(caption_);
    browser->SetFont(font_);
    browser->SetFormStyle(formStyle_);
    browser->SetHeight(height_);
    browser->SetPosition(position_);
    browser->SetWidth(width_);

    const bool ok = browser->ShowModal() == vcl::mrOk;
    selectedDirectory_ = ok ? browser->DirectoryListBoxFolderSelected->Directory() : std::string();
    return ok;
}
