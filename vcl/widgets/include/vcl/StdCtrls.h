// StdCtrls: labels, edits, memos, push buttons, list boxes, combo boxes.
//
// .ui widget classes: TLabel = QLabel, TEdit = QLineEdit, TMemo =
// QPlainTextEdit, TButton = QPushButton, TListBox = QListWidget, TComboBox =
// QComboBox (see Forms.h for the settings they read).
//
//   edit->SetText(dir + "/New Folder");
//   edit->SetSelStart(int(edit->Text().size()) - 10);   // byte offsets
//   edit->SetSelLength(10);
//   memo->Lines()->Add("one more line");
#pragma once

#include <memory>
#include <string>

#include "vcl/Controls.h"
#include "vcl/vcl_export.h"

class QString;

namespace vcl {

enum TTextLayout { tlTop, tlCenter, tlBottom };
inline constexpr const char* TextLayoutNames[] = {"tlTop", "tlCenter", "tlBottom"};
enum TEllipsisPosition { epNone, epPathEllipsis, epEndEllipsis, epWordEllipsis };
inline constexpr const char* EllipsisPositionNames[] = {"epNone", "epPathEllipsis", "epEndEllipsis",
                                                        "epWordEllipsis"};

// A static text. AutoSize (default true) sizes the label to its caption;
// WordWrap breaks lines at the label's width (a label one line high shows
// the first line); Transparent lets the parent show through.
//
// EllipsisPosition (default epNone: a long caption is cut off at the edge)
// shortens a caption that does not fit the width of a label that is not
// auto-sized, to one line: epPathEllipsis takes out the middle, epEndEllipsis
// the end, epWordEllipsis the end at a word boundary, each marked with an
// ellipsis. The whole caption is then the label's tooltip (unless it has a
// Hint) and accessible name; Caption always gives the whole text.
//
// FocusControl is the field the label names (.ui: FocusControl = the
// control's name): the label is its buddy, and assistive tools read the
// caption, without its '&', as the field's name.
class VCL_API TLabel : public TControl {
public:
    explicit TLabel(TComponent* owner);
    void SetCaption(const std::string& s) override;
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool v);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool v);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment a);
    TTextLayout Layout() const { return layout_; }
    void SetLayout(TTextLayout l);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool v);
    // True (default): "&x" shows x underlined and "&&" one ampersand; false:
    // the caption shows as it is.
    bool ShowAccelChar() const { return showAccelChar_; }
    void SetShowAccelChar(bool v);
    TEllipsisPosition EllipsisPosition() const { return ellipsis_; }
    void SetEllipsisPosition(TEllipsisPosition e);
    // Whether the label shows its caption shortened now.
    bool Elided() const { return elided_; }
    TWinControl* FocusControl() const { return focusControl_; }
    void SetFocusControl(TWinControl* c);
    void SetBounds(int left, int top, int width, int height) override;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void ReadDesignSettings() override;
    void WidgetBound() override;
    void Loaded() override;
    void Resized() override;
    void FontChanged() override;
    void ColorChanged() override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    void ApplyAll();
    void AdjustSize();
    void ShowCaption();  // the caption into the widget, then AdjustSize
    void NameFocusControl();
    QString Shown() const;
    QString Elide(const QString& text) const;
    TEllipsisPosition ellipsis_ = epNone;
    bool elided_ = false;
    TWinControl* focusControl_ = nullptr;
    std::string focusControlName_;  // from the .ui, until the layout is loaded
    bool showAccelChar_ = true;
    bool autoSize_ = true;
    bool wordWrap_ = false;
    TAlignment alignment_ = taLeftJustify;
    TTextLayout layout_ = tlTop;
    bool transparent_ = false;
};

// A one-line edit. Selection offsets and lengths count bytes of the UTF-8
// text. AutoSelect (default true) selects the whole text whenever the edit
// receives the focus; with it off, the selection stays as code left it.
// PasswordChar other than '\0' masks the typed characters.
class VCL_API TCustomEdit : public TWinControl {
public:
    explicit TCustomEdit(TComponent* owner);
    std::string Caption() const override;
    void SetCaption(const std::string& s) override;
    int SelStart() const;
    void SetSelStart(int v);  // clamped to the text; empties the selection
    int SelLength() const;
    void SetSelLength(int v);  // from SelStart, clamped to the text
    std::string SelText() const;
    void SelectAll();
    void ClearSelection();
    bool AutoSelect() const { return autoSelect_; }
    void SetAutoSelect(bool v) { autoSelect_ = v; }
    char PasswordChar() const { return passwordChar_; }
    void SetPasswordChar(char c);
    int MaxLength() const;
    void SetMaxLength(int v);  // 0: no limit
    bool ReadOnly() const;
    void SetReadOnly(bool v);
    bool Modified() const;
    void SetModified(bool v);

    TNotifyEvent OnChange;
    TNotifyEvent* EventByName(const std::string& name) override;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void ReadDesignSettings() override;
    void WidgetBound() override;
    virtual void DoChange();

private:
    bool autoSelect_ = true;
    char passwordChar_ = '\0';
    int quiet_ = 0;  // text changes made by code fire OnChange too, as the VCL does
};

class VCL_API TEdit : public TCustomEdit {
public:
    explicit TEdit(TComponent* owner);
};

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
inline constexpr const char* ScrollStyleNames[] = {"ssNone", "ssHorizontal", "ssVertical",
                                                   "ssBoth"};

// A multi-line edit; Lines are its lines as a TStrings (CR LF, CR and LF
// all break a line). Text gives back exactly what code set until the user
// edits it; after an edit its lines are joined with sLineBreak.
class VCL_API TMemo : public TCustomEdit {
public:
    explicit TMemo(TComponent* owner);
    ~TMemo() override;
    std::string Caption() const override;
    void SetCaption(const std::string& s) override;
    TStrings* Lines() const;
    void SetLines(const TStrings* lines);
    TScrollStyle ScrollBars() const { return scrollBars_; }
    void SetScrollBars(TScrollStyle s);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool v);
    bool WantReturns() const { return wantReturns_; }
    void SetWantReturns(bool v) { wantReturns_ = v; }
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment a);

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void ReadDesignSettings() override;
    void WidgetBound() override;

private:
    class TMemoStrings;
    void ApplyWrap();
    std::unique_ptr<TMemoStrings> lines_;
    TScrollStyle scrollBars_ = ssNone;
    bool wordWrap_ = true;
    bool wantReturns_ = true;
    TAlignment alignment_ = taLeftJustify;
    bool exactText_ = true;  // the widget still shows what SetCaption gave
    int settingText_ = 0;
};

// A push button. Default: Enter on its form clicks it (unless another button
// has the focus); Cancel: Escape on its form clicks it; a ModalResult other
// than mrNone ends its form's ShowModal with that result when clicked.
class VCL_API TButton : public TWinControl {
public:
    explicit TButton(TComponent* owner);
    std::string Caption() const override;
    void SetCaption(const std::string& s) override;
    bool Default() const { return default_; }
    void SetDefault(bool v);
    bool Cancel() const { return cancel_; }
    void SetCancel(bool v) { cancel_ = v; }
    TModalResult ModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult r) { modalResult_ = r; }
    // Sets its form's ModalResult to this button's (also mrNone), then fires
    // OnClick.
    void Click() override;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void ReadDesignSettings() override;
    void WidgetBound() override;

private:
    bool default_ = false;
    bool cancel_ = false;
    TModalResult modalResult_ = mrNone;
};

// A list of strings to choose from (QListWidget). Items is bound to the
// widget; ItemIndex is -1 without a selection. OnClick fires when the user
// selects an item, with the mouse or the keyboard (ClickFromKeyboard tells
// which), OnDblClick on a double click.
class VCL_API TCustomListBox : public TWinControl {
public:
    explicit TCustomListBox(TComponent* owner);
    ~TCustomListBox() override;
    TStrings* Items() const;
    void SetItems(const TStrings* items);
    int ItemIndex() const;
    virtual void SetItemIndex(int i);
    int ItemHeight() const { return itemHeight_; }
    void SetItemHeight(int h);
    int TopIndex() const;
    void SetTopIndex(int i);
    // The index of the item at a point of the client area, or -1.
    int ItemAtPos(int x, int y) const;
    // While OnClick fires: true when a key moved the selection (an arrow
    // key, Home, Page Down...), false for the mouse.
    bool ClickFromKeyboard() const { return keyPresses_ > 0; }

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void ReadDesignSettings() override;
    void WidgetBound() override;

private:
    class TListBoxStrings;
    std::unique_ptr<TListBoxStrings> items_;
    int itemHeight_ = 13;
    int quiet_ = 0;  // index changes made by code fire no OnClick
    bool changedSincePress_ = false;
    int keyPresses_ = 0;  // key presses the list is handling
};

class VCL_API TListBox : public TCustomListBox {
public:
    explicit TListBox(TComponent* owner);
};

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList };
inline constexpr const char* ComboBoxStyleNames[] = {"csDropDown", "csSimple", "csDropDownList"};

// A drop-down list (QComboBox); OnChange fires when the user picks an item
// or edits the text.
class VCL_API TCustomComboBox : public TWinControl {
public:
    explicit TCustomComboBox(TComponent* owner);
    ~TCustomComboBox() override;
    std::string Caption() const override;
    void SetCaption(const std::string& s) override;
    TStrings* Items() const;
    void SetItems(const TStrings* items);
    int ItemIndex() const;
    virtual void SetItemIndex(int i);
    TComboBoxStyle Style() const { return style_; }
    void SetStyle(TComboBoxStyle s);
    bool DroppedDown() const;
    void SetDroppedDown(bool v);

    TNotifyEvent OnChange;
    TNotifyEvent* EventByName(const std::string& name) override;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void ReadDesignSettings() override;
    void WidgetBound() override;
    virtual void DoChange();

private:
    class TComboStrings;
    std::unique_ptr<TComboStrings> items_;
    TComboBoxStyle style_ = csDropDown;
    int quiet_ = 0;
};

class VCL_API TComboBox : public TCustomComboBox {
public:
    explicit TComboBox(TComponent* owner);
};

}  // namespace vcl
