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
    // The title bar has no close box, but a window manager may draw one, and
    // Alt+F4 reaches every window: closing the dialog is its Cancel, and the
    // dialog stays up until the run ends.
    OnClose = [this](vcl::TObject* sender, vcl::TCloseAction& action) {
        action = vcl::caNone;
        BitBtnCancelClick(sender);
    };
}

TFormVEKUnAPr::~TFormVEKUnAPr() {
    if (FormVEKUnAPr == this) FormVEKUnAPr = nullptr;
}

void TFormVEKUnAPr::BitBtnCancelClick(vcl::TObject*) { SetCancelFlags(true); }

// Clearing them on showing keeps a cancel from an earlier run from stopping the next one at its
// first block.
void TFormVEKUnAPr::FormShow(vcl::TObject*) { SetCancelFlags(false); }
