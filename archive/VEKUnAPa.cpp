// VEKUnAPa: the password dialog.
#include "archive/VEKUnAPa.h"

// Builds the password dialog; its destructor clears FormVEKUnAPa, by which TPasswordDialog knows
// the form is gone.
TFormVEKUnAPa* FormVEKUnAPa = nullptr;

TFormVEKUnAPa::TFormVEKUnAPa(vcl::TComponent* owner) : TForm(owner, ":/VEKUAPkg/VEKUnAPa.ui") {
    VCL_BIND(Label1);
    VCL_BIND(EditPwd);
    VCL_BIND(BitBtnOk);
    VCL_BIND(BitBtnCancel);
}

TFormVEKUnAPa::~TFormVEKUnAPa() {
    if (FormVEKUnAPa == this) FormVEKUnAPa = nullptr;
}
