// VEKUnAFE: the question what to do with a file that already exists.
//
// Each TVEKUnACE owns one, created hidden with the component; a run sets
// LabelCaption and shows it modally. Its modal result is the answer:
// mrYes (6) "&Overwrite", mrYesToAll (10) "Overwrite &All", mrNo (7)
// "Cancel". The title bar has no close box and Escape is bound to no button;
// closing it all the same (a close box the window manager draws, Alt+F4)
// answers "Cancel". Every showing starts with the focus on "&Overwrite", so
// Enter picks it.
//
//   FormVEKUnAFE->LabelCaption->SetCaption("File: a.txt already exists?");
//   switch (FormVEKUnAFE->ShowModal()) { ... }
#pragma once

#include "archive/VEKUAPkg_export.h"
#include "vcl/Buttons.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

class VEKUAPKG_API TFormVEKUnAFE : public vcl::TForm {
public:
    explicit TFormVEKUnAFE(vcl::TComponent* owner);
    ~TFormVEKUnAFE() override;

    vcl::TBitBtn* BitBtn1 = nullptr;  // "&Overwrite"
    vcl::TBitBtn* BitBtn3 = nullptr;  // "Cancel"
    vcl::TBitBtn* BitBtn4 = nullptr;  // "Overwrite &All"
    vcl::TLabel* LabelCaption = nullptr;

    // Puts the focus on BitBtn1.
    void FormShow(vcl::TObject* sender);
};

// The file-exists dialog of the most recently constructed TVEKUnACE, or
// nullptr.
extern VEKUAPKG_API TFormVEKUnAFE* FormVEKUnAFE;
