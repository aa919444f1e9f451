// Controls: the control base classes, bound to Qt widgets.
//
// A TControl is a component that a QWidget draws. It gets its widget in one
// of two ways: the form loader creates the widget from the form's .ui layout
// and binds it (BindWidget), or code creates the control and gives it a
// parent (SetParent), which creates its default widget (CreateWidget). The
// control owns its widget: freeing the control deletes the widget; a widget
// deleted by Qt first (with its parent) leaves the control without one, and
// the control then keeps its last values.
//
// Deriving a control (what vcl/FileCtrl does):
//
//   class TMyList : public vcl::TCustomListBox {
//    public:
//     explicit TMyList(vcl::TComponent* owner) : TCustomListBox(owner) {}
//    protected:
//     void WidgetBound() override;        // connect extra signals, read settings
//   };
//   vcl::RegisterControlClass("TMyList",   // .ui: vclClass=TMyList
//       [](vcl::TComponent* o) -> vcl::TControl* { return new TMyList(o); });
//
// Events reach handlers through Qt signals; a C++ exception never crosses
// Qt's frames: every call from Qt into a handler goes through
// CallFromEventLoop, which hands an escaping exception to the application's
// handler (TApplication::HandleException).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "vcl/Classes.h"
#include "vcl/Graphics.h"
#include "vcl/vcl_export.h"

class QObject;
class QWidget;
class QVariant;

namespace vcl {

class TWinControl;

// Modal results (TCustomForm::ShowModal, TButton::ModalResult, MessageDlg).
using TModalResult = int;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;
inline constexpr TModalResult mrAbort = 3;
inline constexpr TModalResult mrRetry = 4;
inline constexpr TModalResult mrIgnore = 5;
inline constexpr TModalResult mrYes = 6;
inline constexpr TModalResult mrNo = 7;
inline constexpr TModalResult mrAll = 8;
inline constexpr TModalResult mrNoToAll = 9;
inline constexpr TModalResult mrYesToAll = 10;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
inline constexpr const char* AlignNames[] = {"alNone", "alTop",   "alBottom",
                                             "alLeft", "alRight", "alClient"};
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
inline constexpr const char* AlignmentNames[] = {"taLeftJustify", "taRightJustify", "taCenter"};

// Keys. OnKeyDown gets the key's virtual-key code: VK_... below, 'A'...'Z'
// for the letter keys and '0'...'9' for the digit keys; OnKeyPress the
// character the key types (#13 for Enter, #27 for Escape). A handler that
// sets the key to 0 swallows it: the control does not see it.
enum TShiftStateFlag { ssShift, ssAlt, ssCtrl };
using TShiftState = TSet<TShiftStateFlag>;
inline constexpr std::uint16_t VK_BACK = 8;
inline constexpr std::uint16_t VK_TAB = 9;
inline constexpr std::uint16_t VK_RETURN = 13;
inline constexpr std::uint16_t VK_SHIFT = 16;
inline constexpr std::uint16_t VK_CONTROL = 17;
inline constexpr std::uint16_t VK_MENU = 18;
inline constexpr std::uint16_t VK_ESCAPE = 27;
inline constexpr std::uint16_t VK_SPACE = 32;
inline constexpr std::uint16_t VK_PRIOR = 33;
inline constexpr std::uint16_t VK_NEXT = 34;
inline constexpr std::uint16_t VK_END = 35;
inline constexpr std::uint16_t VK_HOME = 36;
inline constexpr std::uint16_t VK_LEFT = 37;
inline constexpr std::uint16_t VK_UP = 38;
inline constexpr std::uint16_t VK_RIGHT = 39;
inline constexpr std::uint16_t VK_DOWN = 40;
inline constexpr std::uint16_t VK_INSERT = 45;
inline constexpr std::uint16_t VK_DELETE = 46;
inline constexpr std::uint16_t VK_F1 = 112;  // VK_F1 + n - 1 for Fn, up to F12
using TKeyEvent = std::function<void(TObject* sender, std::uint16_t& key, TShiftState shift)>;
using TKeyPressEvent = std::function<void(TObject* sender, char& key)>;

// Runs f for a slot or event override called by Qt: an exception leaving f
// never unwinds through Qt. Inside Qt's event delivery it is handed to the
// application's handler (TApplication::HandleException) once Qt has
// returned to QApplication::notify; outside it, the handler gets it at
// once. Every Qt slot and event override of the platform layer calls
// handlers through it; plain calls (Click(), Show()...) let exceptions pass
// to their caller.
VCL_API void CallFromEventLoop(const std::function<void()>& f);

// A control: position and size (in the parent's client coordinates), caption
// or text, visibility, enabling, alignment, colour, font, and OnClick.
class VCL_API TControl : public TComponent {
public:
    explicit TControl(TComponent* owner);
    ~TControl() override;

    // The Qt widget that draws this control (nullptr before it has one).
    QWidget* Widget() const;
    // Takes over an existing widget (the form loader, FileCtrl): joins parent
    // (when given) without moving the widget, applies the widget's .ui
    // settings (ReadDesignSettings) and connects its signals (WidgetBound).
    void BindWidget(QWidget* widget, TWinControl* parent = nullptr);

    // Also the widget's objectName.
    void SetName(const std::string& name) override;

    TWinControl* Parent() const { return parent_; }
    // Moves the control into another parent; creates the widget first when the
    // control has none.
    virtual void SetParent(TWinControl* parent);

    int Left() const;
    int Top() const;
    virtual int Width() const;
    virtual int Height() const;
    void SetLeft(int v);
    void SetTop(int v);
    void SetWidth(int v);
    void SetHeight(int v);
    virtual void SetBounds(int left, int top, int width, int height);
    virtual int ClientWidth() const;
    virtual int ClientHeight() const;
    virtual void SetClientWidth(int v);
    virtual void SetClientHeight(int v);

    virtual bool Visible() const;
    virtual void SetVisible(bool v);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    bool Enabled() const;
    virtual void SetEnabled(bool v);

    // The caption (labels, buttons, panels, forms) ...
    virtual std::string Caption() const;
    virtual void SetCaption(const std::string& s);
    // ... or the text (edits, memos, combo boxes); both read the same value.
    std::string Text() const { return Caption(); }
    void SetText(const std::string& s) { SetCaption(s); }

    TAlign Align() const { return align_; }
    void SetAlign(TAlign a);

    TColor Color() const { return color_; }
    virtual void SetColor(TColor c);
    bool ParentColor() const { return parentColor_; }
    void SetParentColor(bool v);

    // The control's font; changing it sets ParentFont false. With ParentFont
    // true the font follows the parent's.
    TFont* Font() const { return font_; }
    void SetFont(const TFont* f) { font_->Assign(f); }
    bool ParentFont() const { return parentFont_; }
    void SetParentFont(bool v);

    const std::string& Hint() const { return hint_; }
    void SetHint(const std::string& h);

    // Repaints now what is pending (TWinControl::Update on a form paints the
    // whole window).
    virtual void Update();
    void Repaint();
    void Invalidate();
    void BringToFront();

    // The published event handlers of this control by name ("OnClick"), for
    // the form loader's binding of handlers; nullptr for an unknown name.
    virtual TNotifyEvent* EventByName(const std::string& name);

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;

    // Fires OnClick (what a click of the user does).
    virtual void Click();

protected:
    // Creates the default widget of the class for a control made in code.
    virtual QWidget* CreateWidget(QWidget* parent);
    // Reads the VCL settings of a widget from the .ui (dynamic properties; see
    // Forms.h); a derived class reads its own, then calls the inherited one.
    virtual void ReadDesignSettings();
    // The widget is bound: connect its signals. Derived classes call the
    // inherited one.
    virtual void WidgetBound();
    virtual void DoDblClick();
    // Font or colour changed: apply them to the widget.
    virtual void FontChanged();
    virtual void ColorChanged();

    // The layout that made the control is loaded: every control of the form
    // exists (links to other controls by name are resolved here).
    virtual void Loaded() {}
    // The widget changed its size (the user, a layout, code).
    virtual void Resized() {}

    // The object that signal connections of this control use as their
    // context: it goes first when the control is destroyed.
    QObject* Context() const;
    // Whether a left click on the widget fires Click (labels, panels: yes;
    // buttons and lists fire it from their own signals).
    void SetClickFromMouse(bool v);
    // Puts the control's own event filter (clicks, focus, resize) in front of
    // filters installed on the widget since, so that it still sees events
    // they swallow.
    void RaiseEventFilter();

    // A .ui dynamic property of the widget, if it has one.
    bool HasDesignProperty(const char* name) const;
    std::string DesignString(const char* name, const std::string& fallback = {}) const;
    int DesignInt(const char* name, int fallback) const;
    bool DesignBool(const char* name, bool fallback) const;
    // A .ui property naming a value of an enumeration (AlignNames, ...);
    // fallback when the widget has none or it names no value.
    template <class E, std::size_t N>
    E DesignEnum(const char* name, const char* const (&names)[N], E fallback) const {
        return IdentToEnum(DesignString(name), names, fallback);
    }

private:
    friend class TWinControl;
    friend class TCustomForm;
    void Attach(QWidget* widget);
    void ParentFontChanged(const TFont* parentFont);
    void ParentColorChanged(TColor c);
    void InheritFromParentWidget();
    struct Bound;
    Bound* bound_;
    TWinControl* parent_ = nullptr;
    TAlign align_ = alNone;
    TColor color_ = clBtnFace;
    bool parentColor_ = true;
    TFont* font_;
    bool parentFont_ = true;
    bool syncingFont_ = false;
    std::string hint_;
    std::string caption_;
    bool visible_ = true;
    bool enabled_ = true;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
};

// A control that holds other controls and can take the focus; aligns its
// children by their Align (top, bottom, left, right, then client).
class VCL_API TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* owner);
    ~TWinControl() override;

    int ControlCount() const { return static_cast<int>(controls_.size()); }
    TControl* Controls(int index) const;

    bool Focused() const;
    // Visible and enabled, and so are its parents up to the form (the form
    // itself need not be showing yet).
    bool CanFocus() const;
    // Gives it the focus; before its form shows, the form remembers it as its
    // ActiveControl. EInvalidOperation "Cannot focus a disabled or invisible
    // window" when it cannot take the focus.
    virtual void SetFocus();
    bool TabStop() const;
    void SetTabStop(bool v);

    // Lays out the children with an Align other than alNone.
    void Realign();

    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TNotifyEvent* EventByName(const std::string& name) override;

    // A key pressed while the control has the focus, before the control
    // handles it; its form sees it first when the form's KeyPreview is set.
    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;
    // Fire OnKeyDown / OnKeyPress (what a key press of the user does).
    virtual void KeyDown(std::uint16_t& key, TShiftState shift);
    virtual void KeyPress(char& key);

protected:
    void WidgetBound() override;
    void Resized() override;
    void FontChanged() override;
    void ColorChanged() override;
    virtual void DoEnter();
    virtual void DoExit();

private:
    friend class TControl;
    void AddControl(TControl* c);
    void RemoveControl(TControl* c);
    std::vector<TControl*> controls_;
};

// A TWinControl that draws itself (the base of owner-drawn controls).
class VCL_API TCustomControl : public TWinControl {
public:
    explicit TCustomControl(TComponent* owner);
};

// Creates a control of a class named in a .ui (vclClass).
using TControlFactory = std::function<TControl*(TComponent* owner)>;
// Makes a class known to the form loader; a later registration of the same
// name replaces the earlier one.
VCL_API void RegisterControlClass(const std::string& vclClass, TControlFactory factory);
// The factory of a class (nullptr when unknown). The standard classes
// (TLabel, TEdit, TMemo, TButton, TBitBtn, TPanel, TProgressBar,
// TStringGrid, TListBox, TComboBox) are always known.
VCL_API const TControlFactory* FindControlClass(const std::string& vclClass);

// The control bound to a widget, or nullptr.
VCL_API TControl* FindControl(const QWidget* widget);

}  // namespace vcl
