// Dialogs: message boxes.
//
// Both are modal forms built in code (TForm with a TLabel "Message" and one
// TBitBtn per button, named as the button: "OK", "Cancel", "Yes", "No",
// "Abort", "Retry", "Ignore", "All", "NoToAll", "YesToAll", "Help"), so they
// behave as every form does: Enter clicks the default button (OK, else Yes,
// else Retry), Escape the cancel button (Cancel, else No, else OK), the close
// box gives mrCancel.
//
//   if (vcl::MessageDlg("Please Insert Disk: " + name, vcl::mtError,
//                       {vcl::mbOK, vcl::mbCancel}, 0) == vcl::mrOk) ...
//   vcl::ShowMessage("End of archive");
#pragma once

#include <string>

#include "vcl/Controls.h"
#include "vcl/Forms.h"
#include "vcl/vcl_export.h"

namespace vcl {

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn {
    mbYes,
    mbNo,
    mbOK,
    mbCancel,
    mbAbort,
    mbRetry,
    mbIgnore,
    mbAll,
    mbNoToAll,
    mbYesToAll,
    mbHelp
};
using TMsgDlgButtons = TSet<TMsgDlgBtn>;

inline constexpr TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};
inline constexpr TMsgDlgButtons mbOKCancel{mbOK, mbCancel};
inline constexpr TMsgDlgButtons mbAbortRetryIgnore{mbAbort, mbRetry, mbIgnore};

// A message form, not yet shown, owned by Application: caption "Warning",
// "Error", "Information", "Confirm", or Application->Title for mtCustom; the
// buttons in the order of TMsgDlgBtn with the captions "&Yes", "&No", "OK",
// "Cancel", "&Abort", "&Retry", "&Ignore", "&All", "N&o to All",
// "Yes to &All", "&Help" and the modal results mrYes ... mrYesToAll (Help
// has none). The form is sized to its message, and widened where the title
// bar would otherwise cut the caption.
VCL_API TForm* CreateMessageDialog(const std::string& msg, TMsgDlgType type,
                                   TMsgDlgButtons buttons);

// Shows a message form modally and returns its modal result.
VCL_API int MessageDlg(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons,
                       int helpContext);

// A modal box with the message and an OK button, captioned with the
// application's title; returns when the user closes it.
VCL_API void ShowMessage(const std::string& msg);
VCL_API void ShowMessageFmt(const std::string& fmt, std::initializer_list<TVarRec> args);

}  // namespace vcl
