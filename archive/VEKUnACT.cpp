// VEKUnACT: the archive comment window.
#include "archive/VEKUnACT.h"

// Binds the comment window's memo from its form resource and clears FormVEKUnACT when destroyed.
TFormVEKUnACT* FormVEKUnACT = nullptr;

TFormVEKUnACT::TFormVEKUnACT(vcl::TComponent* owner) : TForm(owner, ":/VEKUAPkg/VEKUnACT.ui") {
    VCL_BIND(MemoComment);
    OnKeyDown = [this](vcl::TObject* sender, std::uint16_t& key, vcl::TShiftState shift) {
        FormKeyDown(sender, key, shift);
    };
}

// Escape closes the window, wherever the focus is in it.
void TFormVEKUnACT::FormKeyDown(vcl::TObject*, std::uint16_t& key, vcl::TShiftState) {
    if (key != vcl::VK_ESCAPE) return;
    key = 0;
    Close();
}

TFormVEKUnACT::~TFormVEKUnACT() {
    if (FormVEKUnACT == this) FormVEKUnACT = nullptr;
}
