// VEKUnAFE: the file-exists dialog.
#include "archive/VEKUnAFE.h"

// Builds the file-exists dialog from its form resource.
TFormVEKUnAFE* FormVEKUnAFE = nullptr;

TFormVEKUnAFE::TFormVEKUnAFE(vcl::TComponent* owner) : TForm(owner, ":/VEKUAPkg/VEKUnAFE.ui") {
    VCL_BIND(BitBtn1);
    VCL_BIND(BitBtn3);
    VCL_BIND(BitBtn4);
    VCL_BIND(LabelCaption);
    VCL_PUBLISH(FormShow);
    // No close box, but a window manager may draw one, and Alt+F4 reaches
    // every window: closing the question (which ends it with mrCancel) is
    // its Cancel button, not a silent skip.
    OnClose = [this](vcl::TObject*, vcl::TCloseAction&) {
        if (ModalResult() == vcl::mrCancel) SetModalResult(BitBtn3->ModalResult());
    };
}

TFormVEKUnAFE::~TFormVEKUnAFE() {
    if (FormVEKUnAFE == this) FormVEKUnAFE = nullptr;
}

// Focus is set on showing because a hidden form's button cannot take it.
void TFormVEKUnAFE::FormShow(vcl::TObject*) { BitBtn1->SetFocus(); }
