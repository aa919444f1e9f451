// VEKUnAFE: the file-exists dialog.
#include "archive/VEKUnAFE.h"

TFormVEKUnAFE* FormVEKUnAFE = nullptr;

TFormVEKUnAFE::TFormVEKUnAFE(vcl::TComponent* owner) : TForm(owner, ":/VEKUAPkg/VEKUnAFE.ui") {
    Bind(BitBtn1, "BitBtn1");
    Bind(BitBtn3, "BitBtn3");
    Bind(BitBtn4, "BitBtn4");
    Bind(LabelCaption, "LabelCaption");
    Publish("FormShow", &TFormVEKUnAFE::FormShow);
}

TFormVEKUnAFE::~TFormVEKUnAFE() {
    if (FormVEKUnAFE == this) FormVEKUnAFE = nullptr;
}

void TFormVEKUnAFE::FormShow(vcl::TObject*) { BitBtn1->SetFocus(); }
