// VEKUnACT: the archive comment window.
#include "archive/VEKUnACT.h"

// Binds the comment window's memo from its form resource and clears FormVEKUnACT when destroyed.
TFormVEKUnACT* FormVEKUnACT = nullptr;

TFormVEKUnACT::TFormVEKUnACT(vcl::TComponent* owner) : TForm(owner, ":/VEKUAPkg/VEKUnACT.ui") {
    VCL_BIND(MemoComment);
}

TFormVEKUnACT::~TFormVEKUnACT() {
    if (FormVEKUnACT == this) FormVEKUnACT = nullptr;
}
