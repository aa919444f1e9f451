// TLabel, TCustomEdit/TEdit, TMemo, TButton, list boxes and combo boxes on
// QLabel, QLineEdit, QPlainTextEdit, QPushButton, QListWidget, QComboBox.
#include "vcl/StdCtrls.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "QtBridge.h"
#include "vcl/Forms.h"

namespace vcl {

using qt::FromQ;
using qt::ToQ;

namespace {

// What a label shows of its caption: "&x" underlines x in the VCL; here the
// ampersand goes and "&&" stays one ampersand.
QString DisplayCaption(const QString& in) {
    // Copies character by character, so "Save && E&xit" comes out as "Save & Exit": the doubled
    // ampersand adds one and skips its partner, the single one adds nothing. A lone ampersand at
    // the very end vanishes as well.
    QString out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == '&') {
            if (i + 1 < in.size() && in[i + 1] == '&') {
                out += '&';
                ++i;
            }
            continue;
        }
        out += in[i];
    }
    return out;
}

// Line breaks of every kind become '\n' for Qt's text widgets.
QString ToQText(const std::string& s) {
    QString q = ToQ(s);
    // The pair has to go first. Were the lone '\r' replaced before it, "a\r\nb" would turn into
    // "a\n\nb" and gain an empty line.
    q.replace("\r\n", "\n");
    q.replace('\r', '\n');
    return q;
}

// The way back from ToQText: each '\n' becomes the platform's sLineBreak, and where that is "\n"
// already the text returns as it is. Going byte by byte cannot split a character, since in UTF-8
// the byte of '\n' never occurs inside a longer sequence.
std::string FromQText(const QString& q) {
    std::string s = FromQ(q);
    if (std::string(sLineBreak) == "\n") return s;
    std::string out;
    for (char c : s) {
        if (c == '\n') out += sLineBreak;
        else out += c;
    }
    return out;
}

// The item calls the two item widgets name differently; an item's object
// rides in a role of its own.
constexpr int kObjectRole = Qt::UserRole + 1;
// takeItem hands the item over to the caller, so it has to be deleted here; the combo box frees
// its own in removeItem.
void RemoveItem(QListWidget* w, int i) { delete w->takeItem(i); }
void RemoveItem(QComboBox* w, int i) { w->removeItem(i); }
QString ItemText(const QListWidget* w, int i) { return w->item(i)->text(); }
QString ItemText(const QComboBox* w, int i) { return w->itemText(i); }
void SetItemText(QListWidget* w, int i, const QString& s) { w->item(i)->setText(s); }
void SetItemText(QComboBox* w, int i, const QString& s) { w->setItemText(i, s); }
QVariant ItemData(const QListWidget* w, int i) { return w->item(i)->data(kObjectRole); }
QVariant ItemData(const QComboBox* w, int i) { return w->itemData(i, kObjectRole); }
void SetItemData(QListWidget* w, int i, const QVariant& v) { w->item(i)->setData(kObjectRole, v); }
void SetItemData(QComboBox* w, int i, const QVariant& v) { w->setItemData(i, v, kObjectRole); }

// The items of a list box or combo box: the widget's own once there is one,
// held here until then. Changes made through it keep the owner's `quiet`
// counter raised, so they fire none of its events.
template <class W>
class WidgetItems : public TStrings {
public:
    // Keeps a reference to the counter, not its value, so that a raise here is seen by the owner's
    // signal handlers. The owner has to outlive this object.
    WidgetItems(const TControl* owner, int& quiet) : owner_(owner), quiet_(quiet) {}
    void Insert(int index, const std::string& s) override {
        // An index equal to the count is allowed and appends; Delete, Get and Put stop one short
        // of it. Error must not return, because the code below uses the index at once.
        if (index < 0 || index > GetCount()) Error("List index out of bounds", index);
        if (auto* w = Items()) {
            quiet_++;
            w->insertItem(index, ToQ(s));
            quiet_--;
        } else {
            cache_.insert(cache_.begin() + index, s);
        }
    }
    void Delete(int index) override {
        if (index < 0 || index >= GetCount()) Error("List index out of bounds", index);
        if (auto* w = Items()) {
            // Removing the current row makes a QListWidget move its current row and emit
            // currentRowChanged from inside this call; the raised counter tells the owner's
            // handler to ignore it. A counter rather than a flag lets such sections nest.
            quiet_++;
            RemoveItem(w, index);
            quiet_--;
        } else {
            cache_.erase(cache_.begin() + index);
        }
    }
    void Clear() override {
        if (auto* w = Items()) {
            quiet_++;
            w->clear();
            quiet_--;
        }
        cache_.clear();
    }
    // The widget takes over what was added before it existed.
    void Flush() {
        // Called by the owner's WidgetBound. It appends in the order of insertion, behind whatever
        // the widget holds already, and then empties the cache, so a second call adds nothing.
        // Without a widget the cache stays as it is.
        auto* w = Items();
        if (!w) return;
        quiet_++;
        for (const auto& s : cache_) w->addItem(ToQ(s));
        quiet_--;
        cache_.clear();
    }

protected:
    std::string Get(int index) const override {
        if (index < 0 || index >= GetCount()) Error("List index out of bounds", index);
        // Once the widget exists it is the one source of the text; the cache is read only before
        // that.
        if (auto* w = Items()) return FromQ(ItemText(w, index));
        return cache_[static_cast<std::size_t>(index)];
    }
    int GetCount() const override {
        if (auto* w = Items()) return w->count();
        return static_cast<int>(cache_.size());
    }
    void Put(int index, const std::string& s) override {
        if (index < 0 || index >= GetCount()) Error("List index out of bounds", index);
        if (auto* w = Items()) SetItemText(w, index, ToQ(s));
        else cache_[static_cast<std::size_t>(index)] = s;
    }
    // The pointer is stored in the item as an integer and stays a mere reference: removing the
    // item does not delete the object. An item that was never given one yields an invalid
    // QVariant, whose value is 0, and so a null pointer.
    TObject* GetObject(int index) const override {
        if (auto* w = Items())
            return reinterpret_cast<TObject*>(ItemData(w, index).template value<quintptr>());
        return nullptr;
    }
    void PutObject(int index, TObject* o) override {
        if (auto* w = Items())
            SetItemData(w, index, QVariant::fromValue(reinterpret_cast<quintptr>(o)));
    }

private:
    // Decides for every method here which store is in use. A missing widget and a widget of
    // another class both give null, which means the cache.
    W* Items() const { return qobject_cast<W*>(owner_->Widget()); }
    const TControl* owner_;
    int& quiet_;
    std::vector<std::string> cache_;
};

// Selects the whole text whenever the edit receives the focus (AutoSelect),
// or keeps the selection code made (AutoSelect off): QLineEdit would select
// all on a Tab focus change. Losing the focus keeps the selection too, as an
// edit control does (QLineEdit would drop it).
class FocusSelectFilter : public QObject {
public:
    // The edit widget is the filter's QObject parent, so Qt deletes the filter together with it.
    // The TCustomEdit is only pointed to.
    FocusSelectFilter(QWidget* parent, TCustomEdit* edit) : QObject(parent), edit_(edit) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The second half lets focus events through untouched that reach the widget while the
        // substitute event below is still being handled.
        if ((event->type() != QEvent::FocusIn && event->type() != QEvent::FocusOut) || forwarding_)
            return false;
        auto* line = qobject_cast<QLineEdit*>(watched);
        if (!line) return false;
        auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Switching windows or opening a popup such as the context menu is no real change of
        // focus. QLineEdit keeps its selection for these reasons, and AutoSelect must not select
        // everything anew when the window comes back.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return false;
        forwarding_ = true;
        // The substitute carries a reason that QLineEdit does not react to with its selection:
        // OtherFocusReason does not select all as Tab would, and ActiveWindowFocusReason on
        // leaving does not deselect. The cursor and the repainting are still handled as usual.
        QFocusEvent plain(event->type(), event->type() == QEvent::FocusIn
                                             ? Qt::OtherFocusReason
                                             : Qt::ActiveWindowFocusReason);
        // event() is protected in QLineEdit but public in QObject, hence the cast. A direct call
        // also goes past the event filters, which QCoreApplication::notify would run again.
        static_cast<QObject*>(line)->event(&plain);
        forwarding_ = false;
        // Comes after the widget has handled the focus, so that nothing in its own handling can
        // undo the selection.
        if (event->type() == QEvent::FocusIn && edit_->AutoSelect()) line->selectAll();
        // The widget has had its substitute; true keeps Qt from delivering the original too, which
        // would bring back the selection behaviour avoided above.
        return true;
    }

private:
    TCustomEdit* edit_;
    bool forwarding_ = false;
};

// Counts the key presses that a list is handling, so that the OnClick of a
// selection that the keyboard moved can be told from a click of the mouse:
// the press goes to the list from inside the filter. An event the list
// ignores (Enter) still goes on to its parents, the dialog's default button.
class KeyPressCounter : public QObject {
public:
    // Writes to a counter that belongs to the list box. The filter is a child of the list widget
    // and is deleted with it.
    KeyPressCounter(QWidget* list, int& depth) : QObject(list), depth_(depth) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || forwarding_ || watched != parent()) return false;
        forwarding_ = true;
        // Stays raised just for the duration of the list's own handling, so a currentRowChanged
        // emitted from inside it finds the counter above zero.
        ++depth_;
        static_cast<QObject*>(watched)->event(event);
        --depth_;
        forwarding_ = false;
        // True stops Qt from giving the list the same press twice. Whether the press travels on to
        // the parent is decided by the event's accepted flag, which the list has set on this very
        // event object.
        return true;
    }

private:
    int& depth_;
    bool forwarding_ = false;
};

}  // namespace

// --- TLabel --------------------------------------------------------------------

TLabel::TLabel(TComponent* owner) : TControl(owner) { SetBounds(0, 0, 65, 13); }

QWidget* TLabel::CreateWidget(QWidget* parent) { return new QLabel(parent); }

// The inherited caption keeps the full text as it was set. What the QLabel holds is derived from
// it and may be stripped of ampersands or shortened, so it must not be read back as the caption
// once the label is bound.
void TLabel::SetCaption(const std::string& s) {
    TControl::SetCaption(s);
    ShowCaption();
}

// Everything that alters the text or its room ends here: Shown strips the accelerators, Elide
// shortens, and the label gets the result. When the text was cut, the whole of it goes to the
// accessible name, and to the tooltip as well unless the label has a hint of its own.
void TLabel::ShowCaption() {
    if (auto* l = qobject_cast<QLabel*>(Widget())) {
        const QString whole = Shown();
        const QString shown = Elide(whole);
        elided_ = shown != whole;
        l->setText(shown);
        if (ellipsis_ != epNone) {
            l->setToolTip(elided_ && Hint().empty() ? whole : ToQ(Hint()));
            l->setAccessibleName(elided_ ? whole : QString());
        }
    }
    // Follows setText, because the size hint is that of the text the label holds at this moment.
    AdjustSize();
    NameFocusControl();
}

// The caption as one line that fits the label's width, shortened where it
// does not; unchanged without EllipsisPosition, auto-sized or when it fits.
QString TLabel::Elide(const QString& text) const {
    const QWidget* w = Widget();
    // An auto-sized label grows to its text instead, so there is nothing to cut.
    if (ellipsis_ == epNone || autoSize_ || !w) return text;
    QString line = text;
    line.replace('\n', ' ');
    const QFontMetrics metrics(w->font());
    const int width = std::max(0, w->contentsRect().width());
    // Measured as one line, but returned with its line breaks: a caption of two short lines that
    // would fit side by side keeps both lines.
    if (metrics.horizontalAdvance(line) <= width) return text;
    if (ellipsis_ == epPathEllipsis) return metrics.elidedText(line, Qt::ElideMiddle, width);
    QString cut = metrics.elidedText(line, Qt::ElideRight, width);
    if (ellipsis_ == epEndEllipsis || cut.isEmpty()) return cut;
    // Whole words only: back to the last blank before the cut.
    const qsizetype kept = cut.size() - 1;  // in front of the ellipsis
    // True when the cut falls inside a word. "Open the file" cut to "Open th…" keeps 7 characters;
    // line[7] is 'e' and line[6] is 'h', so the last blank before them, at 4, gives "Open…". Cut
    // to "Open the…" it keeps 8, line[8] is a blank and the cut stands.
    if (kept < line.size() && !line[kept].isSpace() && (kept == 0 || !line[kept - 1].isSpace())) {
        const qsizetype blank = line.lastIndexOf(' ', kept - 1);
        // When the cut lies in the first word there is no blank to go back to, and the shortened
        // word stays.
        if (blank > 0) cut = line.left(blank).trimmed() + QChar(0x2026);
    }
    return cut;
}

void TLabel::SetEllipsisPosition(TEllipsisPosition e) {
    ellipsis_ = e;
    // ShowCaption touches the tooltip and the accessible name only while an ellipsis is in use, so
    // what it left there has to be taken back here when the ellipsis is switched off.
    if (auto* l = qobject_cast<QLabel*>(Widget()); l && e == epNone) {
        l->setToolTip(ToQ(Hint()));
        l->setAccessibleName(QString());
    }
    ShowCaption();
}

void TLabel::SetBounds(int left, int top, int width, int height) {
    const int oldWidth = Width();
    TControl::SetBounds(left, top, width, height);
    // ShowCaption may come back here through AdjustSize. That ends by itself: the second pass
    // works out the same size, the width no longer changes and no further call is made.
    if (ellipsis_ != epNone && Width() != oldWidth) ShowCaption();
}

// Also a resize that does not pass SetBounds (alignment, a layout).
void TLabel::Resized() {
    if (ellipsis_ != epNone) ShowCaption();
}

void TLabel::SetFocusControl(TWinControl* c) {
    if (c == focusControl_) return;
    if (focusControl_) {
        // Undoes the registration made for the previous control, and takes back the accessible
        // name that this label had given it.
        focusControl_->RemoveFreeNotification(this);
        if (QWidget* w = focusControl_->Widget()) w->setAccessibleName(QString());
    }
    focusControl_ = c;
    // A control set directly replaces a name that is still waiting for Loaded, which would
    // otherwise look that name up and override it.
    focusControlName_.clear();
    // Makes the control announce its destruction, on which Notification drops the pointer. Without
    // it focusControl_ would dangle.
    if (c) c->FreeNotification(this);
    if (auto* l = qobject_cast<QLabel*>(Widget())) l->setBuddy(c ? c->Widget() : nullptr);
    NameFocusControl();
}

void TLabel::NameFocusControl() {
    // Uses the full caption, not the shortened one on display, and makes it a single line:
    // "&User\r\nname" names the control "User name". Nothing happens while the control has no
    // widget.
    if (QWidget* w = focusControl_ ? focusControl_->Widget() : nullptr)
        w->setAccessibleName(DisplayCaption(ToQText(TControl::Caption())).simplified());
}

void TLabel::Loaded() {
    TControl::Loaded();
    // The name is resolved this late because the control may stand after the label in the layout.
    // Without an owner there is nowhere to search, and the name is left alone.
    if (focusControlName_.empty() || !Owner()) return;
    auto* c = dynamic_cast<TWinControl*>(Owner()->FindComponent(focusControlName_));
    // Also thrown when a component of that name exists but is no TWinControl, since the cast gives
    // null then too.
    if (!c) throw EReadError("Control '" + focusControlName_ + "' not found");
    SetFocusControl(c);
}

void TLabel::Notification(TComponent* component, TOperation operation) {
    TControl::Notification(component, operation);
    // Just forgets the pointer. The control is on its way out, so neither its widget nor its
    // accessible name is touched.
    if (operation == opRemove && component == focusControl_) focusControl_ = nullptr;
}

// The caption as it would appear with unlimited room. "R&D" shows as "RD" while accelerators are
// on and as "R&D" while they are off.
QString TLabel::Shown() const {
    QString text = ToQText(TControl::Caption());
    return showAccelChar_ ? DisplayCaption(text) : text;
}

void TLabel::SetShowAccelChar(bool v) {
    showAccelChar_ = v;
    ShowCaption();
}

void TLabel::ReadDesignSettings() {
    // Before the inherited settings: a font from the layout sizes the label at
    // once, and a label that is not auto-sized must keep its designed size.
    // The caption too: a font change shows the caption again.
    autoSize_ = DesignBool("AutoSize", autoSize_);
    if (auto* l = qobject_cast<QLabel*>(Widget())) TControl::SetCaption(FromQ(l->text()));
    TControl::ReadDesignSettings();
    wordWrap_ = DesignBool("WordWrap", wordWrap_);
    alignment_ = DesignEnum("Alignment", AlignmentNames, alignment_);
    layout_ = DesignEnum("Layout", TextLayoutNames, layout_);
    transparent_ = DesignBool("Transparent", transparent_);
    showAccelChar_ = DesignBool("ShowAccelChar", showAccelChar_);
    ellipsis_ = DesignEnum("EllipsisPosition", EllipsisPositionNames, ellipsis_);
    // Only the name is kept here; Loaded turns it into a control.
    focusControlName_ = DesignString("FocusControl", focusControlName_);
}

void TLabel::WidgetBound() {
    TControl::WidgetBound();
    SetClickFromMouse(true);
    if (auto* l = qobject_cast<QLabel*>(Widget())) {
        // By default QLabel guesses the format, and a caption such as "<b>x</b>" would be rendered
        // as markup instead of being shown literally.
        l->setTextFormat(Qt::PlainText);
    }
    // Word wrap has to be on the label before ShowCaption sizes it, because a wrapped label is
    // asked for its height at a given width.
    ApplyAll();
    ShowCaption();
}

void TLabel::ApplyAll() {
    auto* l = qobject_cast<QLabel*>(Widget());
    if (!l) return;
    Qt::Alignment v = layout_ == tlCenter   ? Qt::AlignVCenter
                      : layout_ == tlBottom ? Qt::AlignBottom
                                            : Qt::AlignTop;
    l->setAlignment(qt::ToQAlignment(alignment_) | v);
    l->setWordWrap(wordWrap_);
    // Three cases: transparent never fills, a colour of its own does, and an opaque label with its
    // parent's colour keeps the setting the widget has.
    if (transparent_) {
        l->setAutoFillBackground(false);
    } else if (!ParentColor()) {
        l->setAutoFillBackground(true);
    }
    AdjustSize();
}

void TLabel::AdjustSize() {
    auto* l = qobject_cast<QLabel*>(Widget());
    if (!l || !autoSize_) return;
    // An empty label takes the size of one blank, as in the VCL; Qt's hint
    // for no text is of another width and it gives no height for a width.
    bool empty = l->text().isEmpty();
    QSize hint = empty
                     ? QFontMetrics(l->font()).boundingRect(QRect(0, 0, 1000, 1000), 0, " ").size()
                     : l->sizeHint();
    // A wrapped label keeps its width and only its height follows the text; otherwise both follow
    // the size hint. heightForWidth is asked for at least one pixel.
    int w = wordWrap_ ? Width() : hint.width();
    int h = wordWrap_ && !empty ? l->heightForWidth(std::max(1, Width())) : hint.height();
    int left = Left();
    // Keeps the right edge in place. With left 10 and width 65, a text 40 wide moves left to 10 +
    // 65 - 40 = 35, and the edge stays at 75.
    if (!wordWrap_ && alignment_ == taRightJustify) left += Width() - w;
    SetBounds(left, Top(), w, h);
}

void TLabel::SetAutoSize(bool v) {
    autoSize_ = v;
    // Sizing alone would not do: Elide depends on autoSize_, so a shortened caption has to be
    // restored to its full length, or the other way round.
    ShowCaption();
}

void TLabel::SetWordWrap(bool v) {
    wordWrap_ = v;
    ApplyAll();
}

void TLabel::SetAlignment(TAlignment a) {
    alignment_ = a;
    ApplyAll();
}

void TLabel::SetLayout(TTextLayout l) {
    layout_ = l;
    ApplyAll();
}

void TLabel::SetTransparent(bool v) {
    transparent_ = v;
    ApplyAll();
}

void TLabel::FontChanged() {
    TControl::FontChanged();
    // Another font changes both where the caption is cut and how large an auto-sized label is.
    ShowCaption();
}

void TLabel::ColorChanged() {
    // The colour must not reach the widget while the label is to let its parent show through.
    if (transparent_) return;
    TControl::ColorChanged();
}

// --- TCustomEdit ---------------------------------------------------------------

TCustomEdit::TCustomEdit(TComponent* owner) : TWinControl(owner) { SetBounds(0, 0, 121, 21); }

TEdit::TEdit(TComponent* owner) : TCustomEdit(owner) {}

QWidget* TCustomEdit::CreateWidget(QWidget* parent) { return new QLineEdit(parent); }

// The widget's text is what the user may have typed, so it wins over the stored caption, which
// serves until the widget exists.
std::string TCustomEdit::Caption() const {
    if (auto* e = qobject_cast<QLineEdit*>(Widget())) return FromQ(e->text());
    return TControl::Caption();
}

void TCustomEdit::SetCaption(const std::string& s) {
    TControl::SetCaption(s);
    // setText emits textChanged when the text differs, so OnChange also hears of changes made by
    // code.
    if (auto* e = qobject_cast<QLineEdit*>(Widget())) e->setText(ToQ(s));
}

void TCustomEdit::ReadDesignSettings() {
    TWinControl::ReadDesignSettings();
    if (auto* e = qobject_cast<QLineEdit*>(Widget())) {
        // WidgetBound writes the stored caption into the widget. The designed text has to be
        // stored first, or that write would replace it with the older caption.
        TControl::SetCaption(FromQ(e->text()));
        if (e->echoMode() == QLineEdit::Password) passwordChar_ = '*';
    }
    autoSelect_ = DesignBool("AutoSelect", autoSelect_);
    std::string pc = DesignString("PasswordChar");
    // Overrides the '*' taken from the echo mode. Just the first byte counts, and an absent or
    // empty property leaves the character as it is.
    if (!pc.empty()) passwordChar_ = pc[0];
    if (auto* e = qobject_cast<QLineEdit*>(Widget()))
        if (HasDesignProperty("MaxLength")) e->setMaxLength(std::max(1, DesignInt("MaxLength", 0)));
    // Asked for only when present, so that a layout without the property leaves the widget's own
    // state alone. SetReadOnly also serves the memo, which comes through here.
    if (HasDesignProperty("ReadOnly")) SetReadOnly(DesignBool("ReadOnly", false));
}

void TCustomEdit::WidgetBound() {
    TWinControl::WidgetBound();
    SetClickFromMouse(true);
    auto* e = qobject_cast<QLineEdit*>(Widget());
    if (!e) return;
    // Filled before textChanged is connected below, so the initial text fires no OnChange.
    e->setText(ToQ(TControl::Caption()));
    // The character acts merely as a switch: any but '\0' masks the text, and what is drawn in its
    // place is up to Qt's style.
    e->setEchoMode(passwordChar_ ? QLineEdit::Password : QLineEdit::Normal);
    // Qt runs the filter installed last first, and this one swallows focus events. The control's
    // own filter therefore has to be moved ahead of it afterwards.
    e->installEventFilter(new FocusSelectFilter(e, this));
    RaiseEventFilter();  // OnEnter still hears of the focus
    QObject::connect(e, &QLineEdit::textChanged, Context(),
                     [this] { CallFromEventLoop([this] { DoChange(); }); });
}

void TCustomEdit::DoChange() {
    if (OnChange) OnChange(this);
}

TNotifyEvent* TCustomEdit::EventByName(const std::string& name) {
    // Hands out the address of the member, so the caller can assign a handler found by name; other
    // names are left to the base class.
    if (name == "OnChange") return &OnChange;
    return TWinControl::EventByName(name);
}

// Positions count bytes of UTF-8, while Qt counts UTF-16 units. In "néx" a cursor behind the é is
// at unit 2 but byte 3. Without a selection the cursor position is the start. Handles both
// widgets, so TMemo inherits it.
int TCustomEdit::SelStart() const {
    if (auto* e = qobject_cast<QLineEdit*>(Widget())) {
        int u = e->hasSelectedText() ? static_cast<int>(e->selectionStart())
                                     : static_cast<int>(e->cursorPosition());
        return qt::UnitToByte(e->text(), u);
    }
    if (auto* m = qobject_cast<QPlainTextEdit*>(Widget())) {
        // The offset refers to Qt's text, in which a line break is the single '\n' whatever
        // sLineBreak is.
        QTextCursor c = m->textCursor();
        return qt::UnitToByte(m->toPlainText(), c.selectionStart());
    }
    return 0;
}

// Moving the cursor drops any selection, so the start has to be set before the length. Negative
// values count as 0.
void TCustomEdit::SetSelStart(int v) {
    if (auto* e = qobject_cast<QLineEdit*>(Widget())) {
        e->setCursorPosition(qt::ByteToUnit(e->text(), std::max(0, v)));
    } else if (auto* m = qobject_cast<QPlainTextEdit*>(Widget())) {
        QTextCursor c = m->textCursor();
        c.setPosition(qt::ByteToUnit(m->toPlainText(), std::max(0, v)));
        m->setTextCursor(c);
    }
}

int TCustomEdit::SelLength() const {
    if (auto* e = qobject_cast<QLineEdit*>(Widget()))
        return static_cast<int>(e->selectedText().toUtf8().size());
    if (auto* m = qobject_cast<QPlainTextEdit*>(Widget())) {
        QTextCursor c = m->textCursor();
        QString t = m->toPlainText();
        return qt::UnitToByte(t, c.selectionEnd()) - qt::UnitToByte(t, c.selectionStart());
    }
    return 0;
}

void TCustomEdit::SetSelLength(int v) {
    // Read before anything moves, since the selection set below changes it. The end is added up in
    // bytes and only then converted: in "né" start 1 and length 2 give byte 3, which is unit 2, so
    // one unit is selected.
    int start = SelStart();
    if (auto* e = qobject_cast<QLineEdit*>(Widget())) {
        QString t = e->text();
        int s = qt::ByteToUnit(t, start);
        int end = qt::ByteToUnit(t, start + std::max(0, v));
        e->setSelection(s, end - s);
    } else if (auto* m = qobject_cast<QPlainTextEdit*>(Widget())) {
        QString t = m->toPlainText();
        QTextCursor c = m->textCursor();
        c.setPosition(qt::ByteToUnit(t, start));
        // KeepAnchor leaves the anchor at the start set just above and drags only the cursor,
        // which is what makes a selection.
        c.setPosition(qt::ByteToUnit(t, start + std::max(0, v)), QTextCursor::KeepAnchor);
        m->setTextCursor(c);
    }
}

std::string TCustomEdit::SelText() const {
    if (auto* e = qobject_cast<QLineEdit*>(Widget())) return FromQ(e->selectedText());
    // QTextCursor separates the paragraphs of a selection with U+2029 instead of '\n'; they are
    // turned back before FromQText makes platform line breaks of them.
    if (auto* m = qobject_cast<QPlainTextEdit*>(Widget()))
        return FromQText(m->textCursor().selectedText().replace(QChar(0x2029), '\n'));
    return {};
}

void TCustomEdit::SelectAll() {
    if (auto* e = qobject_cast<QLineEdit*>(Widget())) e->selectAll();
    else if (auto* m = qobject_cast<QPlainTextEdit*>(Widget())) m->selectAll();
}

void TCustomEdit::ClearSelection() {
    if (auto* e = qobject_cast<QLineEdit*>(Widget())) e->del();
    else if (auto* m = qobject_cast<QPlainTextEdit*>(Widget()))
        m->textCursor().removeSelectedText();
}

void TCustomEdit::SetPasswordChar(char c) {
    passwordChar_ = c;
    if (auto* e = qobject_cast<QLineEdit*>(Widget()))
        e->setEchoMode(c ? QLineEdit::Password : QLineEdit::Normal);
}

// 0 stands for no limit. QLineEdit has no such value, its default being 32767, so SetMaxLength(0)
// stores that number and it is read back as 0 here.
int TCustomEdit::MaxLength() const {
    auto* e = qobject_cast<QLineEdit*>(Widget());
    return e && e->maxLength() != 32767 ? e->maxLength() : 0;
}

void TCustomEdit::SetMaxLength(int v) {
    if (auto* e = qobject_cast<QLineEdit*>(Widget())) e->setMaxLength(v > 0 ? v : 32767);
}

// At most one of the two casts succeeds, depending on whether the control is a line edit or a
// memo.
bool TCustomEdit::ReadOnly() const {
    if (auto* e = qobject_cast<QLineEdit*>(Widget())) return e->isReadOnly();
    if (auto* m = qobject_cast<QPlainTextEdit*>(Widget())) return m->isReadOnly();
    return false;
}

void TCustomEdit::SetReadOnly(bool v) {
    if (auto* e = qobject_cast<QLineEdit*>(Widget())) e->setReadOnly(v);
    if (auto* m = qobject_cast<QPlainTextEdit*>(Widget())) m->setReadOnly(v);
}

// Qt keeps this flag: typing sets it, and replacing the whole text through SetCaption resets it.
bool TCustomEdit::Modified() const {
    if (auto* e = qobject_cast<QLineEdit*>(Widget())) return e->isModified();
    if (auto* m = qobject_cast<QPlainTextEdit*>(Widget())) return m->document()->isModified();
    return false;
}

void TCustomEdit::SetModified(bool v) {
    if (auto* e = qobject_cast<QLineEdit*>(Widget())) e->setModified(v);
    if (auto* m = qobject_cast<QPlainTextEdit*>(Widget())) m->document()->setModified(v);
}

// --- TMemo ---------------------------------------------------------------------

// The memo's lines: the blocks of its document, a last empty line not
// counted.
class TMemo::TMemoStrings : public TStrings {
public:
    explicit TMemoStrings(TMemo* memo) : memo_(memo) {}
    void Insert(int index, const std::string& s) override {
        // Nothing is cached: each call splits the memo's text anew, edits the copy and writes all
        // of it back. Adding many lines one at a time therefore costs far more than one SetText.
        auto lines = Lines();
        if (index < 0 || index > static_cast<int>(lines.size()))
            Error("List index out of bounds", index);
        lines.insert(lines.begin() + index, s);
        Store(lines);
    }
    void Delete(int index) override {
        auto lines = Lines();
        Check(index, lines);
        lines.erase(lines.begin() + index);
        Store(lines);
    }
    void Clear() override { memo_->SetCaption(""); }
    void SetText(const std::string& text) override { memo_->SetCaption(text); }

protected:
    std::string Get(int index) const override {
        auto lines = Lines();
        Check(index, lines);
        return lines[static_cast<std::size_t>(index)];
    }
    // Splits the whole text for every call, so a loop should fetch the count once.
    int GetCount() const override { return static_cast<int>(Lines().size()); }
    void Put(int index, const std::string& s) override {
        auto lines = Lines();
        Check(index, lines);
        lines[static_cast<std::size_t>(index)] = s;
        Store(lines);
    }

private:
    // Tests against the same snapshot that the caller is going to index. Error must not return.
    void Check(int index, const std::vector<std::string>& lines) const {
        if (index < 0 || index >= static_cast<int>(lines.size()))
            Error("List index out of bounds", index);
    }
    // Split as TStrings::SetText splits.
    std::vector<std::string> Lines() const {
        TStringList lines;
        lines.SetText(memo_->Caption());
        return lines.ToVector();
    }
    void Store(const std::vector<std::string>& lines) {
        std::string text;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // Breaks go between the lines and none after the last, so two lines are joined by one.
            if (i) text += sLineBreak;
            text += lines[i];
        }
        memo_->SetCaption(text);
    }
    TMemo* memo_;
};

TMemo::TMemo(TComponent* owner) : TCustomEdit(owner), lines_(std::make_unique<TMemoStrings>(this)) {
    SetBounds(0, 0, 185, 89);
}

TMemo::~TMemo() = default;

QWidget* TMemo::CreateWidget(QWidget* parent) { return new QPlainTextEdit(parent); }

std::string TMemo::Caption() const {
    auto* m = qobject_cast<QPlainTextEdit*>(Widget());
    // Text that code has set is returned exactly as given until it is edited. After
    // SetCaption("a\rb") the widget holds "a\nb", yet the caption remains "a\rb"; once the user
    // types, it is read from the widget with platform line breaks.
    if (m && !exactText_) return FromQText(m->toPlainText());
    return TControl::Caption();
}

void TMemo::SetCaption(const std::string& s) {
    TControl::SetCaption(s);
    exactText_ = true;
    if (auto* m = qobject_cast<QPlainTextEdit*>(Widget())) {
        // setPlainText emits textChanged before it returns. The raised counter keeps the handler
        // from taking this for an edit and clearing exactText_; OnChange is still called.
        settingText_++;
        m->setPlainText(ToQText(s));
        settingText_--;
    }
}

TStrings* TMemo::Lines() const { return lines_.get(); }
void TMemo::SetLines(const TStrings* lines) { lines_->Assign(lines); }

void TMemo::ReadDesignSettings() {
    TCustomEdit::ReadDesignSettings();
    // Stores through TControl on purpose: the memo's own SetCaption would write to the widget
    // again and mark the text as exact.
    if (auto* m = qobject_cast<QPlainTextEdit*>(Widget()))
        TControl::SetCaption(FromQText(m->toPlainText()));
    scrollBars_ = DesignEnum("ScrollBars", ScrollStyleNames, scrollBars_);
    wordWrap_ = DesignBool("WordWrap", wordWrap_);
    wantReturns_ = DesignBool("WantReturns", wantReturns_);
    alignment_ = DesignEnum("Alignment", AlignmentNames, alignment_);
}

void TMemo::WidgetBound() {
    // Goes past TCustomEdit, whose version sets up a QLineEdit.
    TWinControl::WidgetBound();
    SetClickFromMouse(true);
    auto* m = qobject_cast<QPlainTextEdit*>(Widget());
    if (!m) return;
    settingText_++;
    m->setPlainText(ToQText(TControl::Caption()));
    settingText_--;
    QObject::connect(m, &QPlainTextEdit::textChanged, Context(), [this] {
        if (!settingText_) exactText_ = false;
        CallFromEventLoop([this] { DoChange(); });
    });
    ApplyWrap();
}

void TMemo::ApplyWrap() {
    auto* m = qobject_cast<QPlainTextEdit*>(Widget());
    if (!m) return;
    // Each bar is permanently shown or permanently hidden, never on demand. wordWrap_ itself stays
    // as set, so a memo that changes from ssBoth to ssVertical wraps again.
    bool h = scrollBars_ == ssHorizontal || scrollBars_ == ssBoth;
    bool v = scrollBars_ == ssVertical || scrollBars_ == ssBoth;
    m->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m->setVerticalScrollBarPolicy(v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // A horizontal scroll bar turns wrapping off, as in the VCL.
    m->setLineWrapMode(wordWrap_ && !h ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void TMemo::SetScrollBars(TScrollStyle s) {
    scrollBars_ = s;
    ApplyWrap();
}

void TMemo::SetWordWrap(bool v) {
    wordWrap_ = v;
    ApplyWrap();
}

void TMemo::SetAlignment(TAlignment a) { alignment_ = a; }

// --- TButton -------------------------------------------------------------------

TButton::TButton(TComponent* owner) : TWinControl(owner) { SetBounds(0, 0, 75, 25); }

QWidget* TButton::CreateWidget(QWidget* parent) { return new QPushButton(parent); }

std::string TButton::Caption() const {
    if (auto* b = qobject_cast<QPushButton*>(Widget())) return FromQ(b->text());
    return TControl::Caption();
}

void TButton::SetCaption(const std::string& s) {
    TControl::SetCaption(s);
    if (auto* b = qobject_cast<QPushButton*>(Widget())) b->setText(ToQ(s));
}

void TButton::SetDefault(bool v) {
    default_ = v;
    if (auto* b = qobject_cast<QPushButton*>(Widget())) b->setDefault(v);
}

void TButton::ReadDesignSettings() {
    TWinControl::ReadDesignSettings();
    // The designed text has to be stored before WidgetBound writes the stored caption to the
    // button.
    if (auto* b = qobject_cast<QPushButton*>(Widget())) TControl::SetCaption(FromQ(b->text()));
    default_ = DesignBool("Default", default_);
    cancel_ = DesignBool("Cancel", cancel_);
    modalResult_ = DesignInt("ModalResult", modalResult_);
}

void TButton::WidgetBound() {
    TWinControl::WidgetBound();
    SetClickFromMouse(false);
    auto* b = qobject_cast<QPushButton*>(Widget());
    if (!b) return;
    b->setText(ToQ(TControl::Caption()));
    // Enter on a focused button clicks it; the form handles Enter elsewhere.
    b->setAutoDefault(true);
    b->setDefault(default_);
    // Click comes from this signal, which Qt emits for the mouse and the keyboard alike.
    QObject::connect(b, &QPushButton::clicked, Context(),
                     [this] { CallFromEventLoop([this] { Click(); }); });
}

void TButton::Click() {
    // The form gets the result before the inherited Click runs, so whatever runs there can still
    // replace it. A button outside a form skips this step.
    if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(modalResult_);
    TControl::Click();
}

// --- list boxes ----------------------------------------------------------------

class TCustomListBox::TListBoxStrings : public WidgetItems<QListWidget> {
public:
    // Hands on the box's own counter by reference; the signal handlers in WidgetBound test the
    // same one.
    explicit TListBoxStrings(TCustomListBox* box) : WidgetItems(box, box->quiet_) {}
};

TCustomListBox::TCustomListBox(TComponent* owner)
    : TWinControl(owner), items_(std::make_unique<TListBoxStrings>(this)) {
    SetBounds(0, 0, 121, 97);
}

// Defined down here because items_ owns a TListBoxStrings, whose definition is not known to users
// of the header.
TCustomListBox::~TCustomListBox() = default;

TListBox::TListBox(TComponent* owner) : TCustomListBox(owner) {}

QWidget* TCustomListBox::CreateWidget(QWidget* parent) { return new QListWidget(parent); }

TStrings* TCustomListBox::Items() const { return items_.get(); }
void TCustomListBox::SetItems(const TStrings* items) { items_->Assign(items); }

int TCustomListBox::ItemIndex() const {
    auto* w = qobject_cast<QListWidget*>(Widget());
    return w ? w->currentRow() : -1;
}

void TCustomListBox::SetItemIndex(int i) {
    auto* w = qobject_cast<QListWidget*>(Widget());
    if (!w) return;
    // A selection made by code must not look like a click, so currentRowChanged is ignored
    // meanwhile.
    quiet_++;
    w->setCurrentRow(i);
    if (i < 0) w->clearSelection();
    quiet_--;
}

void TCustomListBox::SetItemHeight(int h) {
    itemHeight_ = h;
    if (auto* w = qobject_cast<QListWidget*>(Widget()))
        for (int i = 0; i < w->count(); ++i) w->item(i)->setSizeHint(QSize(-1, h));
}

int TCustomListBox::TopIndex() const {
    auto* w = qobject_cast<QListWidget*>(Widget());
    if (!w) return 0;
    // Probes a point just inside the top left corner of the viewport and takes the row found
    // there. An empty list has no item at that point and reports 0.
    QListWidgetItem* it = w->itemAt(2, 2);
    return it ? w->row(it) : 0;
}

void TCustomListBox::SetTopIndex(int i) {
    if (auto* w = qobject_cast<QListWidget*>(Widget()))
        if (i >= 0 && i < w->count()) w->scrollToItem(w->item(i), QAbstractItemView::PositionAtTop);
}

int TCustomListBox::ItemAtPos(int x, int y) const {
    auto* w = qobject_cast<QListWidget*>(Widget());
    if (!w) return -1;
    // x and y count from the corner of the control, itemAt from that of the viewport, which lies
    // inside the frame: with a frame of 1 pixel (5, 5) becomes (4, 4). Below the last item the
    // result is -1.
    QListWidgetItem* it = w->itemAt(w->viewport()->mapFrom(w, QPoint(x, y)));
    return it ? w->row(it) : -1;
}

void TCustomListBox::ReadDesignSettings() {
    TWinControl::ReadDesignSettings();
    itemHeight_ = DesignInt("ItemHeight", itemHeight_);
}

void TCustomListBox::WidgetBound() {
    TWinControl::WidgetBound();
    SetClickFromMouse(false);
    auto* w = qobject_cast<QListWidget*>(Widget());
    if (!w) return;
    items_->Flush();
    w->installEventFilter(new KeyPressCounter(w, keyPresses_));
    // Pressing the mouse on another row changes the current row first, which clicks and sets the
    // flag; itemClicked then follows on release, sees the flag and does not click twice. Changes
    // by code leave before the flag is set, so they cannot swallow a later click.
    QObject::connect(w, &QListWidget::currentRowChanged, Context(), [this](int) {
        if (quiet_) return;
        changedSincePress_ = true;
        CallFromEventLoop([this] { Click(); });
    });
    QObject::connect(w, &QListWidget::itemClicked, Context(), [this](QListWidgetItem*) {
        // A click on the item that is already current still is a click.
        if (!changedSincePress_) CallFromEventLoop([this] { Click(); });
        changedSincePress_ = false;
    });
    QObject::connect(w, &QListWidget::itemDoubleClicked, Context(),
                     [this](QListWidgetItem*) { CallFromEventLoop([this] { DoDblClick(); }); });
}

// --- combo boxes ---------------------------------------------------------------

class TCustomComboBox::TComboStrings : public WidgetItems<QComboBox> {
public:
    explicit TComboStrings(TCustomComboBox* box) : WidgetItems(box, box->quiet_) {}
};

TCustomComboBox::TCustomComboBox(TComponent* owner)
    : TWinControl(owner), items_(std::make_unique<TComboStrings>(this)) {
    SetBounds(0, 0, 145, 21);
}

TCustomComboBox::~TCustomComboBox() = default;

TComboBox::TComboBox(TComponent* owner) : TCustomComboBox(owner) {}

QWidget* TCustomComboBox::CreateWidget(QWidget* parent) { return new QComboBox(parent); }

std::string TCustomComboBox::Caption() const {
    if (auto* w = qobject_cast<QComboBox*>(Widget())) return FromQ(w->currentText());
    return TControl::Caption();
}

void TCustomComboBox::SetCaption(const std::string& s) {
    TControl::SetCaption(s);
    auto* w = qobject_cast<QComboBox*>(Widget());
    if (!w) return;
    quiet_++;
    // Without an edit field the caption can only be one of the items. findText looks for an exact
    // match and gives -1 when there is none, which leaves nothing selected.
    if (w->isEditable()) w->setEditText(ToQ(s));
    else w->setCurrentIndex(w->findText(ToQ(s)));
    quiet_--;
}

TStrings* TCustomComboBox::Items() const { return items_.get(); }
void TCustomComboBox::SetItems(const TStrings* items) { items_->Assign(items); }

int TCustomComboBox::ItemIndex() const {
    auto* w = qobject_cast<QComboBox*>(Widget());
    return w ? w->currentIndex() : -1;
}

void TCustomComboBox::SetItemIndex(int i) {
    auto* w = qobject_cast<QComboBox*>(Widget());
    if (!w) return;
    quiet_++;
    w->setCurrentIndex(i);
    quiet_--;
}

void TCustomComboBox::SetStyle(TComboBoxStyle s) {
    style_ = s;
    if (auto* w = qobject_cast<QComboBox*>(Widget())) w->setEditable(s != csDropDownList);
}

bool TCustomComboBox::DroppedDown() const {
    auto* w = qobject_cast<QComboBox*>(Widget());
    return w && w->view() && w->view()->isVisible();
}

void TCustomComboBox::SetDroppedDown(bool v) {
    auto* w = qobject_cast<QComboBox*>(Widget());
    if (!w) return;
    if (v) w->showPopup();
    else w->hidePopup();
}

void TCustomComboBox::ReadDesignSettings() {
    TWinControl::ReadDesignSettings();
    auto* w = qobject_cast<QComboBox*>(Widget());
    // The designed widget tells merely whether it is editable; an explicit Style property, read
    // next, has the last word.
    if (w) style_ = w->isEditable() ? csDropDown : csDropDownList;
    if (HasDesignProperty("Style"))
        style_ = IdentToEnum(DesignString("Style"), ComboBoxStyleNames, csDropDown);
}

void TCustomComboBox::WidgetBound() {
    TWinControl::WidgetBound();
    SetClickFromMouse(false);
    auto* w = qobject_cast<QComboBox*>(Widget());
    if (!w) return;
    // Has to precede the lineEdit() call below, because a QComboBox has a line edit only while it
    // is editable.
    w->setEditable(style_ != csDropDownList);
    items_->Flush();
    // activated is emitted for a choice made by the user, even of the item that is current
    // already. currentIndexChanged would also report changes made by code.
    QObject::connect(w, &QComboBox::activated, Context(), [this](int) {
        if (!quiet_) CallFromEventLoop([this] { DoChange(); });
    });
    // textEdited reports typing but not setText, so picking an item, which also fills the edit
    // field, does not raise OnChange a second time.
    if (QLineEdit* e = w->lineEdit())
        QObject::connect(e, &QLineEdit::textEdited, Context(), [this] {
            if (!quiet_) CallFromEventLoop([this] { DoChange(); });
        });
}

void TCustomComboBox::DoChange() {
    if (OnChange) OnChange(this);
}

TNotifyEvent* TCustomComboBox::EventByName(const std::string& name) {
    if (name == "OnChange") return &OnChange;
    return TWinControl::EventByName(name);
}

}  // namespace vcl
