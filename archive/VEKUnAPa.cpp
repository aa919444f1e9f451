// VEKUnAPa: the password dialog.
#include "archive/VEKUnAPa.h"

TFormVEKUnAPa* FormVEKUnAPa = nullptr;

TFormVEKUnAPa::TFormVEKUnAPa(vcl::TComponent* owner) : TForm(owner, ":/VEKUAPkg/VEKUnAPa.ui") {
    Bind(Label1, "Label1");
    Bind(EditPwd, "EditPwd");
    Bind(BitBtnOk, "BitBtnOk");
    Bind(BitBtnCancel, "BitBtnCancel");
}

TFormVEKUnAPa::~TFormVEKUnAPa() {
    if (FormVEKUnAPa == this) FormVEKUnAPa = nullptr;
}
