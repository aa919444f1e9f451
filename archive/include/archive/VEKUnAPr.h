// VEKUnAPr: the progress dialog of an extraction or test run, and the cancel
// flags that its Cancel button sets.
//
// A run creates the dialog with its component as owner, stores it in
// FormVEKUnAPr, fills it and shows it modelessly; showing it clears the three
// flags. The library callbacks move the bar and ask to stop once
// ACECancelProcess is set. Closing the dialog (a close box the window
// manager draws, Alt+F4) is its Cancel: it sets the flags and stays up. Whenever the dialog is destroyed, by the run or
// with its owner, FormVEKUnAPr becomes nullptr again.
//
//   FormVEKUnAPr = new TFormVEKUnAPr(component);
//   FormVEKUnAPr->LabelCurrArc->SetCaption("disk1.ace");
//   FormVEKUnAPr->Show();                       // ACECancelProcess = false
//   ...                                         // the user clicks Cancel
//   if (ACECancelProcess) ...                   // true
#pragma once

#include "archive/VEKUAPkg_export.h"
#include "vcl/Buttons.h"
#include "vcl/ComCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

class VEKUAPKG_API TFormVEKUnAPr : public vcl::TForm {
public:
    explicit TFormVEKUnAPr(vcl::TComponent* owner);
    ~TFormVEKUnAPr() override;

    vcl::TLabel* Label1 = nullptr;
    vcl::TLabel* LabelCurrArc = nullptr;
    vcl::TLabel* Label2 = nullptr;
    vcl::TLabel* LabelCurrFile = nullptr;
    vcl::TProgressBar* ProgressBarMain = nullptr;
    vcl::TLabel* Label3 = nullptr;
    vcl::TLabel* LabelExtractTo = nullptr;
    vcl::TBitBtn* BitBtnCancel = nullptr;

    // Sets the three cancel flags; the run goes on until the library stops.
    void BitBtnCancelClick(vcl::TObject* sender);
    // Clears the three cancel flags.
    void FormShow(vcl::TObject* sender);
};

// The progress dialog that exists now, or nullptr.
extern VEKUAPKG_API TFormVEKUnAPr* FormVEKUnAPr;

// Set by Cancel, cleared when a progress dialog is shown. ACECancelProcess
// stops the running operation; the other two follow it for components of
// other archive formats.
extern VEKUAPKG_API bool ACECancelProcess;
extern VEKUAPKG_API bool RARCancelProcess;
extern VEKUAPKG_API bool ZIPCancelProcess;
