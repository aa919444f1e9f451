#include "folderselect/VEKNFDlg.h"

#include "vcl/SysUtils.h"

TFormVEKNFDlg* FormVEKNFDlg = nullptr;

TFormVEKNFDlg::TFormVEKNFDlg(vcl::TComponent* owner) : TForm(owner, ":/VEKFSPkg/VEKNFDlg.ui") {
    Bind(Label1, "Label1");
    Bind(EditNewFolderName, "EditNewFolderName");
    Bind(BitBtn1, "BitBtn1");
    Bind(BitBtn2, "BitBtn2");
    Publish("FormShow", &TFormVEKNFDlg::FormShow);
}

TFormVEKNFDlg::~TFormVEKNFDlg() {
    if (FormVEKNFDlg == this) FormVEKNFDlg = nullptr;
}

void TFormVEKNFDlg::FormShow(vcl::TObject*) {
    const std::string text = EditNewFolderName->Text();
    const int length = static_cast<int>(text.size());
    EditNewFolderName->SetSelStart(length - static_cast<int>(vcl::ExtractFileName(text).size()));
    EditNewFolderName->SetSelLength(length - EditNewFolderName->SelStart());
}
