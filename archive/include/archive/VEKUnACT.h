// VEKUnACT: the window that shows an archive's comment.
//
// Each TVEKUnACE owns one, created hidden with the component. The comment
// step of a listing or run puts the comment into MemoComment and shows the
// window modelessly; the user closes it with its close box or Escape.
//
//   FormVEKUnACT->MemoComment->SetText(comment);
//   FormVEKUnACT->Show();
#pragma once

#include "archive/VEKUAPkg_export.h"
#include "vcl/StdCtrls.h"  // before Forms.h, which uses TButton
#include "vcl/Forms.h"

class VEKUAPKG_API TFormVEKUnACT : public vcl::TForm {
public:
    explicit TFormVEKUnACT(vcl::TComponent* owner);
    ~TFormVEKUnACT() override;

    vcl::TMemo* MemoComment = nullptr;
    void FormKeyDown(vcl::TObject* sender, std::uint16_t& key, vcl::TShiftState shift);
};

// The comment window of the most recently constructed TVEKUnACE, or nullptr.
extern VEKUAPKG_API TFormVEKUnACT* FormVEKUnACT;
