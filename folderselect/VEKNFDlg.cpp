/*
 * Loads the new-folder dialog from its form resource and, on showing, selects the name part of the
 * path.
 */
#include "folderselect/VEKNFDlg.h"

#include "vcl/SysUtils.h"

TFormVEKNFDlg* FormVEKNFDlg = nullptr;

TFormVEKNFDlg::TFormVEKNFDlg(vcl::TComponent* owner) : TForm(owner, ":/VEKFSPkg/VEKNFDlg.ui") {
    VCL_BIND(Label1);
    VCL_BIND(EditNewFolderName);
    VCL_BIND(BitBtn1);
    VCL_BIND(BitBtn2);
    VCL_PUBLISH(FormShow);
}

// An older dialog going away leaves a newer one's pointer alone.
TFormVEKNFDlg::~TFormVEKNFDlg() {
    if (FormVEKNFDlg == this) FormVEKNFDlg = nullptr;
}

void TFormVEKNFDlg::FormShow(vcl::TObject*) {
    const std::string text = EditNewFolderName->Text();
    const int length = static_cast<int>(text.size());
    // "/data/New Folder": 16 characters, name 10, so selection starts at 6.
    EditNewFolderName->SetSelStart(length - static_cast<int>(vcl::ExtractFileName(text).size()));
    EditNewFolderName->SetSelLength(length - EditNewFolderName->SelStart());
}
