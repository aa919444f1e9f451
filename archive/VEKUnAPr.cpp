// VEKUnAPr: the progress dialog and the cancel flags.
#include "archive/VEKUnAPr.h"

// Builds the progress dialog and keeps the cancel flags. The Cancel button sets all three, and
// TVEKUnACE::ProcessData reads ACECancelProcess to answer the library.
TFormVEKUnAPr* FormVEKUnAPr = nullptr;
bool ACECancelProcess = false;
bool RARCancelProcess = false;
bool ZIPCancelProcess = false;

namespace {

void SetCancelFlags(bool value) {
    RARCancelProcess = value;
    ZIPCancelProcess = value;
    ACECancelProcess = value;
}

}  // namespace

TFormVEKUnAPr::TFormVEKUnAPr(vcl::TComponent* owner) : TForm(owner, ":/VEKUAPkg/VEKUnAPr.ui") {
    VCL_BIND(Label1);
    VCL_BIND(LabelCurrArc);
    VCL_BIND(Label2);
    VCL_BIND(LabelCurrFile);
    VCL_BIND(ProgressBarMain);
    VCL_BIND(Label3);
    VCL_BIND(LabelExtractTo);
    VCL_BIND(BitBtnCancel);
    VCL_PUBLISH(BitBtnCancelClick);
    VCL_PUBLISH(FormShow);
}

TFormVEKUnAPr::~TFormVEKUnAPr() {
    if (FormVEKUnAPr == this) FormVEKUnAPr = nullptr;
}

void TFormVEKUnAPr::BitBtnCancelClick(vcl::TObject*) { SetCancelFlags(true); }

// Clearing them on showing keeps a cancel from an earlier run from stopping the next one at its
// first block.
void TFormVEKUnAPr::FormShow(vcl::TObject*) { SetCancelFlags(false); }
