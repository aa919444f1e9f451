// VEKUnAPr: the progress dialog and the cancel flags.
#include "archive/VEKUnAPr.h"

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
    Bind(Label1, "Label1");
    Bind(LabelCurrArc, "LabelCurrArc");
    Bind(Label2, "Label2");
    Bind(LabelCurrFile, "LabelCurrFile");
    Bind(ProgressBarMain, "ProgressBarMain");
    Bind(Label3, "Label3");
    Bind(LabelExtractTo, "LabelExtractTo");
    Bind(BitBtnCancel, "BitBtnCancel");
    Publish("BitBtnCancelClick", &TFormVEKUnAPr::BitBtnCancelClick);
    Publish("FormShow", &TFormVEKUnAPr::FormShow);
}

TFormVEKUnAPr::~TFormVEKUnAPr() {
    if (FormVEKUnAPr == this) FormVEKUnAPr = nullptr;
}

void TFormVEKUnAPr::BitBtnCancelClick(vcl::TObject*) { SetCancelFlags(true); }

void TFormVEKUnAPr::FormShow(vcl::TObject*) { SetCancelFlags(false); }
