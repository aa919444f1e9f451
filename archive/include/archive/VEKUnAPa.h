// VEKUnAPa: the password prompt for an encrypted entry.
//
// TVEKUnACE::ProcessPassword creates one for a single call, stores it in
// FormVEKUnAPa while it lives and frees it before returning. "OK" ends the
// modal loop with mrOk (1); "Cancel" and the close box with mrCancel (2);
// Escape is bound to no button. EditPwd masks what is typed.
//
//   FormVEKUnAPa = new TFormVEKUnAPa(component);
//   if (FormVEKUnAPa->ShowModal() == vcl::mrOk)
//     use(FormVEKUnAPa->EditPwd->Text());
#pragma once

#include "archive/VEKUAPkg_export.h"
#include "vcl/Buttons.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

class VEKUAPKG_API TFormVEKUnAPa : public vcl::TForm {
public:
    explicit TFormVEKUnAPa(vcl::TComponent* owner);
    ~TFormVEKUnAPa() override;

    vcl::TLabel* Label1 = nullptr;
    vcl::TEdit* EditPwd = nullptr;
    vcl::TBitBtn* BitBtnOk = nullptr;
    vcl::TBitBtn* BitBtnCancel = nullptr;
};

// The password dialog while ProcessPassword runs, else nullptr.
extern VEKUAPKG_API TFormVEKUnAPa* FormVEKUnAPa;
