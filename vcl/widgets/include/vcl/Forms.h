// Forms: TForm, TApplication and the global Application, form layouts and
// the form renderer.
//
// A form keeps its layout as data: a Qt Designer .ui file in its package's Qt
// resources, loaded (with QUiLoader) when the form object is constructed.
//
//   class TFormVEKUnAPa : public vcl::TForm {
//    public:
//     explicit TFormVEKUnAPa(vcl::TComponent* owner)
//         : TForm(owner, ":/VEKUAPkg/VEKUnAPa.ui") {
//       VCL_BIND(EditPwd);      // the field <- the control of its name
//       VCL_BIND(BitBtnOk);
//       VCL_PUBLISH(FormShow);   // the handler, under its name
//     }
//     vcl::TEdit* EditPwd = nullptr;
//     vcl::TBitBtn* BitBtnOk = nullptr;
//     void FormShow(vcl::TObject* sender);
//   };
//   TFormVEKUnAPa* f = new TFormVEKUnAPa(owner);
//   if (f->ShowModal() == vcl::mrOk) ...
//
// ---------------------------------------------------------------------------
// The .ui conventions
//
// Widget classes and the controls the loader makes of them (a dynamic
// property vclClass names another registered class, e.g. vclClass=TBitBtn
// on a QPushButton, vclClass=TDirectoryListBox on a QListWidget):
//   top-level QWidget (or QDialog) -> the form itself
//   QLabel -> TLabel            QLineEdit -> TEdit      QPlainTextEdit -> TMemo
//   QPushButton -> TButton      QProgressBar -> TProgressBar
//   QTableWidget -> TStringGrid QFrame, QWidget -> TPanel
//   QListWidget -> TListBox     QComboBox -> TComboBox
// Every such widget becomes a control owned by the form, with the widget's
// objectName as its Name, parented to the control of the nearest ancestor
// widget. Widgets of other classes get no control.
//
// Geometry: <geometry> in 96-dpi pixels, relative to the parent's client
// area. The top-level geometry is the form's CLIENT size; dynamic properties
// Width / Height on the top level give the OUTER size instead (frame and
// title bar included, see the frame metrics below).
// Tab order: <tabstops>; the focus starts at ActiveControl, else at the first
// control in tab order.
// Standard properties read: windowTitle (Caption), text (Caption/Text of
// labels, edits, buttons), plainText (memo), enabled, visible (via
// dynamic Visible=false), minimum/maximum/value (progress bar),
// rowCount/columnCount (grid), accessibleName (what assistive tools call a
// field that no label names).
//
// Dynamic properties (<property name="..." stdset="0">), values as strings
// unless said otherwise; sets are written "biSystemMenu,biMinimize" (an
// empty string is the empty set; brackets and blanks are allowed):
//   all controls  vclClass, Align (alTop, alBottom, alLeft, alRight, alClient),
//                 Color (clBtnFace, cl3DDkShadow, $00BBGGRR ...),
//                 FontName, FontHeight (number, negative = pixels),
//                 FontSize (points), FontStyle (fsBold,...), FontColor,
//                 Hint, Tag (number), Visible (bool), Enabled (bool),
//                 OnClick, OnDblClick (handler names)
//   form          BorderStyle (bsNone, bsSingle, bsSizeable, bsDialog,
//                 bsToolWindow, bsSizeToolWin), BorderIcons (biSystemMenu,
//                 biMinimize, biMaximize, biHelp), BorderWidth (number),
//                 Position (poDesigned, poDefault, poDefaultPosOnly,
//                 poDefaultSizeOnly, poScreenCenter, poDesktopCenter,
//                 poMainFormCenter, poOwnerFormCenter), FormStyle (fsNormal,
//                 fsStayOnTop, ...), ActiveControl (a control name),
//                 Width, Height (outer size, numbers), OnShow, OnHide,
//                 OnActivate, OnClose (handler names; OnClose is notified
//                 as a TNotifyEvent), KeyPreview (bool)
//   TLabel        AutoSize (bool, default true), WordWrap (bool),
//                 Alignment (taLeftJustify, taRightJustify, taCenter),
//                 Layout (tlTop, tlCenter, tlBottom), Transparent (bool),
//                 ShowAccelChar (bool, default true: "&x" shows x),
//                 EllipsisPosition (epNone, epPathEllipsis, epEndEllipsis,
//                 epWordEllipsis), FocusControl (the name of the field it
//                 names)
//   TEdit         PasswordChar (one character), AutoSelect (bool),
//                 MaxLength (number), ReadOnly (bool), OnChange
//   TMemo         ReadOnly (bool), ScrollBars (ssNone, ssHorizontal,
//                 ssVertical, ssBoth), WordWrap (bool), WantReturns (bool),
//                 Alignment
//   TButton       Default (bool), Cancel (bool), ModalResult (number)
//   TBitBtn       + Kind (bkOK, bkCancel, ...), Glyph (resource or file path
//                 of the bitmap), NumGlyphs (number), Layout (blGlyphLeft ...)
//   TPanel        BevelOuter, BevelInner (bvNone, bvLowered, bvRaised,
//                 bvSpace), BevelWidth (number), Caption, Alignment
//   TProgressBar  Min, Max, Position, Step (numbers)
//   TStringGrid   ColCount, RowCount, FixedCols, FixedRows,
//                 DefaultColWidth, DefaultRowHeight (numbers), Options
//                 (goTabs, goRowSelect, ...)
//   TListBox      ItemHeight (number)
//   TComboBox     Style (csDropDown, csSimple, csDropDownList), OnChange
//   TWinControl   OnEnter, OnExit
// A handler named in the .ui must be published by the form class (Publish)
// before the form is first shown; Show and ShowModal raise EReadError
// "Method '<name>' not found" otherwise.
//
// Frame metrics (outer size = client + 2 * (frame + BorderWidth) across,
// + 2 * (frame + BorderWidth) + caption down), at 96 dpi:
//   bsNone 0 / 0, bsSingle and bsDialog 3 / 19, bsSizeable 4 / 19,
//   bsToolWindow 3 / 16, bsSizeToolWin 4 / 16 (frame / caption).
// Title bar buttons: a close box when BorderIcons hold biSystemMenu and the
// style is not bsNone; minimise / maximise boxes only with bsSingle or
// bsSizeable and the system menu; bsDialog and the tool windows never have
// them, whatever BorderIcons say.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "vcl/Controls.h"
#include "vcl/Graphics.h"
#include "vcl/vcl_export.h"

class QWidget;

namespace vcl {

class TButton;

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = TSet<TBorderIcon>;
enum TPosition {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter
};
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };

// Names used in .ui files and settings, in declaration order.
inline constexpr const char* FormBorderStyleNames[] = {"bsNone",   "bsSingle",     "bsSizeable",
                                                       "bsDialog", "bsToolWindow", "bsSizeToolWin"};
inline constexpr const char* BorderIconNames[] = {"biSystemMenu", "biMinimize", "biMaximize",
                                                  "biHelp"};
inline constexpr const char* PositionNames[] = {
    "poDesigned",     "poDefault",       "poDefaultPosOnly", "poDefaultSizeOnly",
    "poScreenCenter", "poDesktopCenter", "poMainFormCenter", "poOwnerFormCenter"};
inline constexpr const char* FormStyleNames[] = {"fsNormal", "fsMDIChild", "fsMDIForm",
                                                 "fsStayOnTop"};
enum TCloseAction { caNone, caHide, caFree, caMinimize };

// "bsDialog" -> bsDialog etc., by the tables above; EConvertError for an
// unknown name.
VCL_API TFormBorderStyle StringToBorderStyle(const std::string& s);
VCL_API TBorderIcons StringToBorderIcons(const std::string& s);
VCL_API TPosition StringToPosition(const std::string& s);
VCL_API TFormStyle StringToFormStyle(const std::string& s);

// The frame the renderer draws around the client area, per border style.
struct TFrameMetrics {
    int Frame;    // each side
    int Caption;  // title bar height (0 without)
};
VCL_API TFrameMetrics FrameMetrics(TFormBorderStyle style);

using TCloseEvent = std::function<void(TObject* sender, TCloseAction& action)>;

// A top-level window. Width / Height are the OUTER size (frame and title bar
// included), ClientWidth / ClientHeight the client area inside the frame and
// BorderWidth; Left / Top the outer position (following the window where the
// user moves it). A fixed border style (bsNone, bsSingle, bsDialog,
// bsToolWindow) keeps the size that code sets; the user cannot resize it.
class VCL_API TCustomForm : public TWinControl {
public:
    // An empty form (the VCL's CreateNew).
    explicit TCustomForm(TComponent* owner);
    // A form whose layout is loaded from a .ui resource (LoadFormLayout).
    TCustomForm(TComponent* owner, const std::string& uiResource);
    ~TCustomForm() override;

    std::string Caption() const override;
    void SetCaption(const std::string& s) override;

    int Width() const override;
    int Height() const override;
    void SetBounds(int left, int top, int width, int height) override;
    int ClientWidth() const override;
    int ClientHeight() const override;
    void SetClientWidth(int v) override;
    void SetClientHeight(int v) override;

    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle s);
    TBorderIcons BorderIcons() const { return borderIcons_; }
    void SetBorderIcons(TBorderIcons icons);
    int BorderWidth() const { return borderWidth_; }
    void SetBorderWidth(int w);  // keeps the outer size
    TPosition Position() const { return position_; }
    void SetPosition(TPosition p);
    TFormStyle FormStyle() const { return formStyle_; }
    void SetFormStyle(TFormStyle s);
    TWindowState WindowState() const { return windowState_; }
    void SetWindowState(TWindowState s);

    // Whether the form's OnKeyDown / OnKeyPress see the keys pressed in its
    // controls before the controls do (false by default).
    bool KeyPreview() const { return keyPreview_; }
    void SetKeyPreview(bool v) { keyPreview_ = v; }

    // What the title bar carries, from BorderStyle and BorderIcons.
    bool HasCloseBox() const;
    bool HasMinimizeBox() const;
    bool HasMaximizeBox() const;
    bool HasHelpBox() const;

    // The control that gets the focus when the form is shown; follows the
    // focus while the form shows.
    TWinControl* ActiveControl() const { return activeControl_; }
    void SetActiveControl(TWinControl* c);

    // Shows the form modelessly and brings it to the front, where it takes the
    // keyboard once the window manager has put it on the screen (unless
    // another form was shown or activated since); fires OnShow when it was
    // hidden. Position takes effect at the first showing and at the
    // first after SetPosition; a form shown again opens where it was.
    void Show();
    void Hide();
    bool Visible() const override;
    void SetVisible(bool v) override;
    // Closes the form: modal, ModalResult becomes mrCancel; modeless, it hides
    // (OnClose may change the action).
    void Close();

    // Shows the form modally and runs a nested event loop until ModalResult is
    // non-zero (a button with a ModalResult, SetModalResult, the close box:
    // mrCancel); then hides it and returns the result. EInvalidOperation
    // "Cannot make a visible window modal" when the form is visible.
    TModalResult ShowModal();
    TModalResult ModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult r);
    bool Modal() const { return modal_; }

    // Paints all pending changes of the form now.
    void Update() override;
    // Puts the form on the screen as it is now, in the middle of a long call
    // that pumps no messages: handles the window system's events except user
    // input (no click or key is handled here; they wait for the event loop),
    // waits up to a second for a form just shown to be mapped, then paints it.
    // Does nothing for a hidden form.
    void PaintNow();

    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnActivate;
    TNotifyEvent OnCloseNotify;  // the .ui's OnClose
    TCloseEvent OnClose;
    TNotifyEvent* EventByName(const std::string& name) override;

    // The controls whose handlers the .ui names but the form has not
    // published yet ("Label1.OnClick=Label1Click").
    std::vector<std::string> UnresolvedHandlers() const;

    // The layout's contract with the form class: the controls the layout
    // made and the handlers it names, the fields the class bound (Bind) and
    // the handlers it published (Publish), each in its order.
    const std::vector<std::string>& LayoutControls() const { return layoutControls_; }
    const std::vector<std::string>& LayoutHandlers() const { return layoutHandlers_; }
    const std::vector<std::string>& BoundFields() const { return boundFields_; }
    const std::vector<std::string>& PublishedHandlers() const { return publishedHandlers_; }

    // The button that Enter / Escape click (Default / Cancel), or nullptr.
    TButton* DefaultButton() const;
    TButton* CancelButton() const;

protected:
    // Binds a field to the loaded control of that name; EReadError
    // "Control '<name>' not found" when there is none or its class does not
    // fit T.
    // VCL_BIND(field) binds it under its own name.
    template <class T>
    void Bind(T*& field, const std::string& name) {
        boundFields_.push_back(name);
        TComponent* c = FindComponent(name);
        field = dynamic_cast<T*>(c);
        if (!field) BindError(name, c);
    }
    // Publishes a handler method under its name; every event that the .ui
    // names with it is bound at once. VCL_PUBLISH(method) names it once.
    template <class M>
    void Publish(const std::string& name, void (M::*method)(TObject*)) {
        publishedHandlers_.push_back(name);
        M* self = static_cast<M*>(this);
        PublishHandler(name, [self, method](TObject* sender) { (self->*method)(sender); });
    }
    void PublishHandler(const std::string& name, TNotifyEvent handler);

    virtual void DoShow();
    virtual void DoHide();
    virtual void DoClose(TCloseAction& action);
    QWidget* CreateWidget(QWidget* parent) override;
    void ReadDesignSettings() override;
    void WidgetBound() override;

private:
    friend class TFormWidget;
    friend class TWinControl;
    [[noreturn]] void BindError(const std::string& name, TComponent* found) const;
    void LoadLayout(const std::string& uiResource);
    void ApplyWindowFlags();
    QWidget* OwnerWindow() const;
    void ApplyOwnerWindow();
    void ApplyPosition();
    void SizeClient(int clientWidth, int clientHeight);
    void FollowWindowPosition();
    void CheckHandlers() const;
    void FocusFirst();
    void RequestActivation();
    void CloseRequested(bool& accept);
    struct PendingHandler {
        TComponent* component;
        std::string event;
        std::string handler;
    };
    std::vector<PendingHandler> pending_;
    std::vector<std::string> layoutControls_, layoutHandlers_, boundFields_, publishedHandlers_;
    TFormBorderStyle borderStyle_ = bsSizeable;
    TBorderIcons borderIcons_{biSystemMenu, biMinimize, biMaximize};
    int borderWidth_ = 0;
    TPosition position_ = poDesigned;
    TFormStyle formStyle_ = fsNormal;
    TWindowState windowState_ = wsNormal;
    TWinControl* activeControl_ = nullptr;
    TModalResult modalResult_ = mrNone;
    bool modal_ = false;
    bool keyPreview_ = false;
    bool placed_ = false;
    bool* destroyedFlag_ = nullptr;
};

class VCL_API TForm : public TCustomForm {
public:
    explicit TForm(TComponent* owner);
    TForm(TComponent* owner, const std::string& uiResource);
};

// In a form class's constructor: binds a field, or publishes a handler
// method, under the name it has in the code (and in the layout).
#define VCL_BIND(field) Bind(field, #field)
#define VCL_PUBLISH(method) Publish(#method, &std::remove_pointer_t<decltype(this)>::method)

// The form that a widget belongs to, or nullptr.
VCL_API TCustomForm* GetParentForm(const TControl* control);
VCL_API TCustomForm* FindForm(const QWidget* widget);

// ---------------------------------------------------------------------------
// Form layouts.

// Opens a form layout resource: the ONE place where a layout name becomes
// .ui text. The redirect (if set) maps the name first; an empty answer keeps
// the name. Then a package's language resource module beside its library
// is looked in before the package itself (vcl/Resources.h).
// EReadError "Resource <name> not found" when it cannot be opened.
VCL_API std::string LoadFormLayout(const std::string& uiResource);
using TResourceRedirect = std::function<std::string(const std::string& uiResource)>;
VCL_API void SetResourceRedirect(TResourceRedirect redirect);

// ---------------------------------------------------------------------------
// The application.

using TExceptionEvent = std::function<void(TObject* sender, const std::exception& e)>;

// The application: owns the Qt application object, runs the event loop and
// reports exceptions that leave event handlers. Create exactly one, first
// thing in main(); it sets the global Application.
class VCL_API TApplication : public TComponent {
public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    // Title, by default the executable's name without extension; the caption
    // of ShowMessage boxes and exception reports.
    const std::string& Title() const { return title_; }
    void SetTitle(const std::string& t) { title_ = t; }
    const std::string& ExeName() const { return exeName_; }

    // Handles all waiting events and returns.
    void ProcessMessages();
    // Runs the event loop until Terminate (or the main form closes).
    void Run();
    void Terminate();
    bool Terminated() const { return terminated_; }

    TCustomForm* MainForm() const { return mainForm_; }
    void SetMainForm(TCustomForm* f) { mainForm_ = f; }

    // The ONE place where an exception that left an event handler is dealt
    // with: OnException when assigned, else ShowException; EAbort is silent.
    // Called from inside a catch block.
    void HandleException(TObject* sender);
    // A modal message box: the message (a full stop added unless it ends with
    // one), caption Title, an OK button.
    void ShowException(const std::exception& e);

    TExceptionEvent OnException;

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    struct Impl;
    Impl* impl_;
    std::string title_;
    std::string exeName_;
    bool terminated_ = false;
    TCustomForm* mainForm_ = nullptr;
};

// The application object (nullptr before the TApplication is created).
VCL_API extern TApplication* Application;

// ---------------------------------------------------------------------------
// Rendering for humans.

}  // namespace vcl
