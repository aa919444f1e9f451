// VEKNFDlg: the new-folder dialog, which asks for the full path of a folder
// to create.
//
// The folder browser's New Folder button creates one with the browser as its
// owner, puts the proposed path into EditNewFolderName and shows it modally;
// on showing, the last part of the path (the proposed name) is selected and
// the path in front of it is not, so typing replaces the name alone.
//
//   FormVEKNFDlg = new TFormVEKNFDlg(browser);
//   FormVEKNFDlg->EditNewFolderName->SetText("/data/New Folder");
//   if (FormVEKNFDlg->ShowModal() == vcl::mrOk) ...  // "New Folder" selected
#pragma once

#include "folderselect/VEKFSPkg_export.h"
#include "vcl/Buttons.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

class VEKFSPKG_API TFormVEKNFDlg : public vcl::TForm {
public:
    explicit TFormVEKNFDlg(vcl::TComponent* owner);
    ~TFormVEKNFDlg() override;

    vcl::TLabel* Label1 = nullptr;
    vcl::TEdit* EditNewFolderName = nullptr;
    vcl::TBitBtn* BitBtn1 = nullptr;  // OK
    vcl::TBitBtn* BitBtn2 = nullptr;  // Cancel

    // OnShow: selects the last component of the edit's path.
    void FormShow(vcl::TObject* sender);
};

// The new-folder dialog created last, or nullptr while none exists.
extern VEKFSPKG_API TFormVEKNFDlg* FormVEKNFDlg;
