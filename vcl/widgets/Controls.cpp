// TControl, TWinControl, TCustomControl: the binding of components to Qt
// widgets, geometry, fonts, colours, alignment and the basic events.
#include "vcl/Controls.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <memory>

#include "QtBridge.h"
#include "vcl/Forms.h"

namespace vcl {

using qt::FromQ;
using qt::ToQ;

namespace {

// Turns the widget's mouse, focus and resize events into the control's
// events. Installed on every bound widget.
class ControlFilter : public QObject {
public:
    // Keeps a plain pointer to the control. The filter belongs to the control's context object,
    // which ~TControl destroys before the control itself is gone.
    explicit ControlFilter(TControl* control) : control_(control) {}
    // While false, a left release no longer calls onClick; double clicks, focus and resize still
    // go through.
    bool mouseClicks = true;
    // An empty callback is skipped. Attach fills onClick, onDblClick and onResize;
    // TWinControl::WidgetBound adds onEnter and onExit, so a plain TControl reports no focus
    // changes.
    std::function<void()> onClick, onDblClick, onEnter, onExit, onResize;

protected:
    // Returns false on every path, so the widget still handles the event itself after the
    // control's handlers have run.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != control_->Widget()) return false;
        switch (event->type()) {
        case QEvent::MouseButtonRelease: {
            auto* me = static_cast<QMouseEvent*>(event);
            // Qt keeps sending the mouse to the widget where the button went down, so a release
            // can arrive from outside it. On a 75 x 25 widget a release at (80, 10) is no click. A
            // double click has two releases, hence onClick, onDblClick, onClick.
            if (mouseClicks && onClick && me->button() == Qt::LeftButton &&
                control_->Widget()->rect().contains(me->position().toPoint()))
                CallFromEventLoop(onClick);
            break;
        }
        case QEvent::MouseButtonDblClick:
            if (onDblClick) CallFromEventLoop(onDblClick);
            break;
        case QEvent::FocusIn:
            if (onEnter) CallFromEventLoop(onEnter);
            break;
        case QEvent::FocusOut:
            if (onExit) CallFromEventLoop(onExit);
            break;
        case QEvent::Resize:
            if (onResize) CallFromEventLoop(onResize);
            break;
        default: break;
        }
        return false;
    }

private:
    TControl* control_;
};

}  // namespace

// The Qt side of a control. The QPointer turns null when Qt deletes the widget, for example along
// with its parent widget, and Widget() then returns null instead of a dangling pointer.
struct TControl::Bound {
    QPointer<QWidget> widget;
    std::unique_ptr<QObject> context;  // connections and filters die with the control
    // Owned by context through Qt's parent link; Attach replaces the two together.
    ControlFilter* filter = nullptr;
};

// --- TControl ------------------------------------------------------------------

TControl::TControl(TComponent* owner) : TComponent(owner), bound_(new Bound), font_(new TFont) {
    // A change to the font counts as the control's own font and ends the inheritance, except while
    // ParentFontChanged is copying the parent's font in.
    font_->OnChange = [this](TObject*) {
        if (!syncingFont_) parentFont_ = false;
        FontChanged();
    };
}

// The order matters: leave the parent's list, unregister the widget, then drop the context so that
// no filter or connection calls into the control while the widget is being deleted. If Qt has
// already deleted the widget, w is null and the delete does nothing. bound_ goes last because
// Widget() reads it.
TControl::~TControl() {
    if (parent_) parent_->RemoveControl(this);
    parent_ = nullptr;
    QWidget* w = bound_->widget;
    if (w) qt::UnregisterWidget(w);
    bound_->context.reset();
    delete w;
    delete font_;
    delete bound_;
}

QWidget* TControl::Widget() const { return bound_->widget; }

// Ties the control to a widget, replacing an earlier one. Resetting the context deletes the old
// filter and disconnects the old connections, so the previous widget can no longer raise events
// here.
void TControl::Attach(QWidget* widget) {
    if (bound_->widget) qt::UnregisterWidget(bound_->widget);
    bound_->context = std::make_unique<QObject>();
    bound_->widget = widget;
    qt::RegisterWidget(widget, this);
    // The lambda captures the raw pointer because bound_->widget already reads null when Qt emits
    // destroyed.
    QObject::connect(widget, &QObject::destroyed, bound_->context.get(),
                     [widget] { qt::UnregisterWidget(widget); });
    auto* filter = new ControlFilter(this);
    filter->setParent(bound_->context.get());
    bound_->filter = filter;
    widget->installEventFilter(filter);
    filter->onClick = [this] { Click(); };
    filter->onDblClick = [this] { DoDblClick(); };
    filter->onResize = [this] { Resized(); };
}

// Adopts a widget that exists already, where SetParent would create one. The fields are first
// filled from the widget, then overridden by the design properties, and WidgetBound finally writes
// the result back. Null or the widget already bound is ignored.
void TControl::BindWidget(QWidget* widget, TWinControl* parent) {
    if (!widget || widget == bound_->widget) return;
    Attach(widget);
    if (!widget->objectName().isEmpty() && Name().empty()) SetName(FromQ(widget->objectName()));
    // The link is made here and not through SetParent, so the widget keeps its place in Qt's
    // widget tree.
    if (parent && parent != parent_) {
        if (parent_) parent_->RemoveControl(this);
        parent_ = parent;
        parent->AddControl(this);
        // This must precede ReadDesignSettings, which starts from a copy of font_: with just a
        // FontSize of 12 in the design, the control keeps the parent's font name and changes the
        // size.
        if (parentFont_) ParentFontChanged(parent->Font());
        if (parentColor_) ParentColorChanged(parent->Color());
    }
    // Geometry, visibility and enabling come from the widget.
    left_ = widget->x();
    top_ = widget->y();
    width_ = widget->width();
    height_ = widget->height();
    ReadDesignSettings();
    WidgetBound();
}

void TControl::ReadDesignSettings() {
    QWidget* w = Widget();
    align_ = DesignEnum("Align", AlignNames, align_);
    if (qt::HasProperty(w, "Color")) {
        color_ = StringToColor(DesignString("Color"));
        parentColor_ = false;
    }
    if (qt::HasProperty(w, "Hint")) hint_ = DesignString("Hint");
    if (qt::HasProperty(w, "Tag")) SetTag(DesignInt("Tag", 0));
    // isHidden tells whether the widget itself is hidden; isVisible would be false for every child
    // of a form not shown yet. A window counts as hidden until it is shown, so it is taken as
    // visible here.
    if (qt::HasProperty(w, "Visible")) visible_ = DesignBool("Visible", true);
    else visible_ = !w->isHidden() || w->isWindow();
    if (qt::HasProperty(w, "Enabled")) enabled_ = DesignBool("Enabled", true);
    else enabled_ = w->isEnabled();
    // The font properties are gathered in a local copy and assigned to font_ once, after all of
    // them are read. With none present, font_ and ParentFont stay as they are.
    bool anyFont = false;
    TFont f;
    f.Assign(font_);
    if (qt::HasProperty(w, "FontName")) f.SetName(DesignString("FontName")), anyFont = true;
    if (qt::HasProperty(w, "FontSize")) f.SetSize(DesignInt("FontSize", 8)), anyFont = true;
    if (qt::HasProperty(w, "FontHeight")) f.SetHeight(DesignInt("FontHeight", -11)), anyFont = true;
    if (qt::HasProperty(w, "FontStyle"))
        f.SetStyle(StringToFontStyles(DesignString("FontStyle"))), anyFont = true;
    if (qt::HasProperty(w, "FontColor"))
        f.SetColor(StringToColor(DesignString("FontColor"))), anyFont = true;
    if (anyFont) font_->Assign(&f);  // sets ParentFont false
}

// Writes the stored state to a newly bound widget. A window keeps its own geometry and visibility.
// An inherited font or colour is not set, since Qt hands those down from the parent widget.
void TControl::WidgetBound() {
    QWidget* w = Widget();
    if (!w) return;
    if (!w->isWindow()) w->setGeometry(left_, top_, width_, height_);
    w->setEnabled(enabled_);
    if (!w->isWindow()) w->setVisible(visible_);
    w->setToolTip(ToQ(hint_));
    if (!parentFont_) FontChanged();
    if (!parentColor_) ColorChanged();
}

QWidget* TControl::CreateWidget(QWidget* parent) { return new QWidget(parent); }

// Moves the control to another parent and creates its widget if it has none yet. With a null
// parent the widget is detached but kept.
void TControl::SetParent(TWinControl* parent) {
    if (parent == parent_) return;
    if (parent_) parent_->RemoveControl(this);
    parent_ = parent;
    if (!parent) {
        if (Widget() && !Widget()->isWindow()) Widget()->setParent(nullptr);
        return;
    }
    parent->AddControl(this);
    // Without a parent widget there is nothing to create a child in, so just the link is recorded.
    if (!parent->Widget()) return;
    if (parentFont_) ParentFontChanged(parent->Font());
    if (parentColor_) ParentColorChanged(parent->Color());
    if (!Widget()) {
        QWidget* w = CreateWidget(parent->Widget());
        w->setGeometry(left_, top_, width_, height_);
        Attach(w);
        if (!Name().empty()) w->setObjectName(ToQ(Name()));
        WidgetBound();
    } else if (!parent->Widget()->isAncestorOf(Widget())) {
        // QWidget::setParent hides the widget and moves it to (0, 0), so geometry and visibility
        // are set again. A widget already somewhere below the parent's, perhaps inside a nested
        // container, does not get here and stays where it is.
        Widget()->setParent(parent->Widget());
        Widget()->setGeometry(left_, top_, width_, height_);
        Widget()->setVisible(visible_);
    }
    if (align_ != alNone) parent->Realign();
}

void TControl::SetName(const std::string& name) {
    TComponent::SetName(name);
    if (Widget()) Widget()->setObjectName(ToQ(name));
}

// The position is read from the live widget, as a Qt layout may have moved it. For a window the
// stored values are returned instead, while Width and Height ask the widget in both cases.
int TControl::Left() const { return Widget() && !Widget()->isWindow() ? Widget()->x() : left_; }
int TControl::Top() const { return Widget() && !Widget()->isWindow() ? Widget()->y() : top_; }
int TControl::Width() const { return Widget() ? Widget()->width() : width_; }
int TControl::Height() const { return Widget() ? Widget()->height() : height_; }
void TControl::SetLeft(int v) { SetBounds(v, Top(), Width(), Height()); }
void TControl::SetTop(int v) { SetBounds(Left(), v, Width(), Height()); }
void TControl::SetWidth(int v) { SetBounds(Left(), Top(), v, Height()); }
void TControl::SetHeight(int v) { SetBounds(Left(), Top(), Width(), v); }

// Negative sizes become 0. For an aligned control the parent's Realign then has the last word: an
// alTop control keeps the new height, gets left, top and width computed again, and the given top
// decides its place among the other alTop controls.
void TControl::SetBounds(int left, int top, int width, int height) {
    left_ = left;
    top_ = top;
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    if (Widget() && !Widget()->isWindow()) Widget()->setGeometry(left_, top_, width_, height_);
    if (parent_ && align_ != alNone) parent_->Realign();
}

int TControl::ClientWidth() const { return Width(); }
int TControl::ClientHeight() const { return Height(); }
void TControl::SetClientWidth(int v) { SetWidth(v); }
void TControl::SetClientHeight(int v) { SetHeight(v); }

bool TControl::Visible() const { return visible_; }

void TControl::SetVisible(bool v) {
    visible_ = v;
    if (Widget()) Widget()->setVisible(v);
    // Hidden controls take no band in Realign, so the aligned siblings close the gap or make room
    // again.
    if (parent_ && align_ != alNone) parent_->Realign();
}

bool TControl::Enabled() const { return enabled_; }

void TControl::SetEnabled(bool v) {
    enabled_ = v;
    if (Widget()) Widget()->setEnabled(v);
}

std::string TControl::Caption() const { return caption_; }
void TControl::SetCaption(const std::string& s) { caption_ = s; }

// Realigns for alNone as well, because the siblings can now take the space this control gave up.
// The control itself then keeps its last geometry.
void TControl::SetAlign(TAlign a) {
    if (a == align_) return;
    align_ = a;
    if (parent_) parent_->Realign();
}

void TControl::SetColor(TColor c) {
    color_ = c;
    // Must be cleared first: ColorChanged leaves the widget alone while the colour counts as
    // inherited.
    parentColor_ = false;
    ColorChanged();
}

// Switching it off keeps the current colour and just stops following the parent; switching it on
// takes the parent's colour at once.
void TControl::SetParentColor(bool v) {
    parentColor_ = v;
    if (!v) return;
    InheritFromParentWidget();
    if (parent_) ParentColorChanged(parent_->Color());
}

// A control with its own colour returns here, so a change further up stops at it and does not
// reach its children.
void TControl::ParentColorChanged(TColor c) {
    if (!parentColor_) return;
    color_ = c;
    ColorChanged();  // the widget inherits it from Qt's palette; children follow
}

void TControl::SetParentFont(bool v) {
    parentFont_ = v;
    if (!v) return;
    InheritFromParentWidget();
    if (parent_) ParentFontChanged(parent_->Font());
}

// Qt's font and palette inheritance shows the parent's font and colour: the
// widget drops what it was given, then takes again what the control still
// has of its own.
void TControl::InheritFromParentWidget() {
    QWidget* w = Widget();
    if (!w) return;
    // A default QFont has no attributes set, which makes Qt resolve the whole font from the parent
    // widget again.
    if (parentFont_) w->setFont(QFont());
    // The palette holds both the background and the font's text colours, so this reset drops both.
    // Whichever is not inherited is put back below, after the reset.
    w->setPalette(QPalette());
    if (parentColor_) w->setAutoFillBackground(false);
    if (!parentFont_) FontChanged();
    if (!parentColor_) ColorChanged();
}

void TControl::ParentFontChanged(const TFont* parentFont) {
    if (!parentFont_ || !parentFont) return;
    // Assign fires OnChange, which would otherwise clear parentFont_ and make this the last change
    // the control follows. The same OnChange calls FontChanged, and that carries the font on to
    // the children.
    syncingFont_ = true;
    font_->Assign(parentFont);
    syncingFont_ = false;
}

// QFont has no colour, so the font's colour goes into the palette, under the three text roles that
// labels, edits and buttons draw with. An inherited font is left to Qt.
void TControl::FontChanged() {
    QWidget* w = Widget();
    if (!w || parentFont_) return;
    w->setFont(qt::ToQFont(*font_));
    QPalette p = w->palette();
    QColor c = qt::ToQColor(font_->Color());
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Text, c);
    p.setColor(QPalette::ButtonText, c);
    w->setPalette(p);
}

void TControl::ColorChanged() {
    QWidget* w = Widget();
    if (!w || parentColor_) return;
    QPalette p = w->palette();
    p.setColor(QPalette::Window, qt::ToQColor(color_));
    w->setPalette(p);
    // A child widget does not paint its Window colour by itself; without this the new colour would
    // not show.
    w->setAutoFillBackground(true);
}

void TControl::SetHint(const std::string& h) {
    hint_ = h;
    if (Widget()) Widget()->setToolTip(ToQ(h));
}

// Paints at once, unlike Invalidate, which calls Qt's update() to queue a paint that Qt can merge
// with others.
void TControl::Update() {
    if (Widget()) Widget()->repaint();
}

void TControl::Repaint() { Update(); }

void TControl::Invalidate() {
    if (Widget()) Widget()->update();
}

void TControl::BringToFront() {
    if (Widget()) Widget()->raise();
}

// Gives the address of the handler member, so that a caller can assign an event by its name. An
// unknown name gives null; the pointer holds as long as the control lives.
TNotifyEvent* TControl::EventByName(const std::string& name) {
    if (name == "OnClick") return &OnClick;
    if (name == "OnDblClick") return &OnDblClick;
    return nullptr;
}

void TControl::Click() {
    if (OnClick) OnClick(this);
}

void TControl::DoDblClick() {
    if (OnDblClick) OnDblClick(this);
}

bool TControl::HasDesignProperty(const char* name) const { return qt::HasProperty(Widget(), name); }

// The fallback stands in for a missing property; one that is present but empty returns the empty
// string.
std::string TControl::DesignString(const char* name, const std::string& fallback) const {
    QVariant v = qt::Property(Widget(), name);
    return v.isValid() ? FromQ(v.toString()) : fallback;
}

// The fallback covers both a missing property and a text that StrToIntDef cannot read either.
int TControl::DesignInt(const char* name, int fallback) const {
    QVariant v = qt::Property(Widget(), name);
    if (!v.isValid()) return fallback;
    bool ok = false;
    int i = v.toInt(&ok);
    if (ok) return i;
    return StrToIntDef(FromQ(v.toString()), fallback);
}

// Accepts a real bool, or the texts true, false, 1 and 0. Other values, such as 2 or yes, give the
// fallback.
bool TControl::DesignBool(const char* name, bool fallback) const {
    QVariant v = qt::Property(Widget(), name);
    if (!v.isValid()) return fallback;
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    std::string s = FromQ(v.toString());
    if (SameText(s, "true") || s == "1") return true;
    if (SameText(s, "false") || s == "0") return false;
    return fallback;
}

// --- TWinControl ---------------------------------------------------------------

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl() {
    // The form remembers the focused control by plain pointer, which would dangle after this.
    if (TCustomForm* form = GetParentForm(this);
        form && form != this && form->activeControl_ == this)
        form->activeControl_ = nullptr;
    // Children that outlive this control lose their parent; their widgets go
    // with this one's.
    for (TControl* c : controls_) c->parent_ = nullptr;
    // With parent_ cleared, a child destroyed later does not call RemoveControl on this freed
    // object.
    controls_.clear();
}

TControl* TWinControl::Controls(int index) const {
    if (index < 0 || index >= ControlCount())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return controls_[static_cast<std::size_t>(index)];
}

// A control is listed once, so Realign gives it a single band. The order of adding settles ties
// between equal positions.
void TWinControl::AddControl(TControl* c) {
    if (std::find(controls_.begin(), controls_.end(), c) == controls_.end()) controls_.push_back(c);
}

void TWinControl::RemoveControl(TControl* c) {
    controls_.erase(std::remove(controls_.begin(), controls_.end(), c), controls_.end());
}

void TWinControl::WidgetBound() {
    TControl::WidgetBound();
    if (!bound_->filter) return;
    bound_->filter->onEnter = [this] {
        // The form remembers where the focus is, to give it back next time.
        if (TCustomForm* form = GetParentForm(this); form && form != this)
            form->activeControl_ = this;
        DoEnter();
    };
    bound_->filter->onExit = [this] { DoExit(); };
}

// Runs for each resize event of the widget. Placing the children resizes them in turn, so the
// alignment works its way down the tree.
void TWinControl::Resized() { Realign(); }

bool TWinControl::Focused() const { return Widget() && Widget()->hasFocus(); }

// Walks up the parents until it meets a form, where just the form's Enabled counts. Its visibility
// is not asked, so a control can be chosen before the form is shown.
bool TWinControl::CanFocus() const {
    if (!Widget() || Widget()->focusPolicy() == Qt::NoFocus) return false;
    for (const TControl* c = this; c; c = c->Parent()) {
        if (dynamic_cast<const TCustomForm*>(c)) return c->Enabled();
        if (!c->Visible() || !c->Enabled()) return false;
    }
    return true;
}

// Without a widget the call does nothing. Inside a form the request goes through SetActiveControl,
// so the form's record of its active control takes part.
void TWinControl::SetFocus() {
    if (!Widget()) return;
    if (!CanFocus()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
    if (TCustomForm* form = GetParentForm(this)) {
        form->SetActiveControl(this);
        return;
    }
    Widget()->setFocus(Qt::OtherFocusReason);
}

bool TWinControl::TabStop() const { return Widget() && (Widget()->focusPolicy() & Qt::TabFocus); }

// Without the tab stop the control can still be focused by a click, and CanFocus still holds.
void TWinControl::SetTabStop(bool v) {
    if (Widget()) Widget()->setFocusPolicy(v ? Qt::StrongFocus : Qt::ClickFocus);
}

// The VCL's order: the top, bottom, left and right controls in turn, each
// taking a band off the edge of what is left (in the order of their
// positions), then the client controls fill the rest. Not a Qt layout: that
// would size the controls by their size hints and apply a change only when
// its posted layout request is handled, while an aligned control keeps its
// own height or width and its geometry is read back right after a change.
void TWinControl::Realign() {
    QWidget* w = Widget();
    if (!w) return;
    // The rectangle still free. In a 200 x 100 parent, an alTop control 20 high gets (0, 0, 200,
    // 20), an alLeft one 50 wide gets (0, 20, 50, 80), and alClient is left with (50, 20, 150,
    // 80).
    int left = 0, top = 0, right = w->width(), bottom = w->height();
    auto aligned = [&](TAlign a) {
        std::vector<TControl*> v;
        for (TControl* c : controls_)
            if (c->align_ == a && c->visible_) v.push_back(c);
        return v;
    };
    // Writes the fields directly, because SetBounds on an aligned control would call Realign again
    // without end. Once the bands exceed the parent the remainder is negative, and it is cut to 0
    // here.
    auto place = [](TControl* c, int l, int t, int wd, int ht) {
        c->left_ = l;
        c->top_ = t;
        c->width_ = std::max(0, wd);
        c->height_ = std::max(0, ht);
        if (c->Widget()) c->Widget()->setGeometry(c->left_, c->top_, c->width_, c->height_);
    };
    auto tops = aligned(alTop);
    // Since place stores the new top_, the order persists from one pass to the next. With controls
    // at 0 and 20, one given the top 10 goes between them; equal tops keep the order of the list.
    std::stable_sort(tops.begin(), tops.end(),
                     [](TControl* a, TControl* b) { return a->top_ < b->top_; });
    for (TControl* c : tops) {
        place(c, left, top, right - left, c->Height());
        // Height is read again after placing, as Qt may have held the widget to its minimum or
        // maximum size. The next band starts where this one really ends.
        top += c->Height();
    }
    auto bottoms = aligned(alBottom);
    // Descending, so the lowest control is placed first and stays nearest the bottom edge.
    std::stable_sort(bottoms.begin(), bottoms.end(),
                     [](TControl* a, TControl* b) { return a->top_ > b->top_; });
    for (TControl* c : bottoms) {
        place(c, left, bottom - c->Height(), right - left, c->Height());
        bottom -= c->Height();
    }
    auto lefts = aligned(alLeft);
    std::stable_sort(lefts.begin(), lefts.end(),
                     [](TControl* a, TControl* b) { return a->left_ < b->left_; });
    for (TControl* c : lefts) {
        // The height is what the top and bottom bands left over, so those bands own the corners.
        place(c, left, top, c->Width(), bottom - top);
        left += c->Width();
    }
    auto rights = aligned(alRight);
    std::stable_sort(rights.begin(), rights.end(),
                     [](TControl* a, TControl* b) { return a->left_ > b->left_; });
    for (TControl* c : rights) {
        place(c, right - c->Width(), top, c->Width(), bottom - top);
        right -= c->Width();
    }
    // Several client controls all get the same rectangle and lie on top of each other.
    for (TControl* c : aligned(alClient)) place(c, left, top, right - left, bottom - top);
}

TNotifyEvent* TWinControl::EventByName(const std::string& name) {
    if (name == "OnEnter") return &OnEnter;
    if (name == "OnExit") return &OnExit;
    return TControl::EventByName(name);
}

void TWinControl::FontChanged() {
    TControl::FontChanged();
    // Children are told even when this control's own font is inherited; those with a font of their
    // own ignore it in ParentFontChanged.
    for (TControl* c : controls_) c->ParentFontChanged(Font());
}

void TWinControl::ColorChanged() {
    TControl::ColorChanged();
    for (TControl* c : controls_) c->ParentColorChanged(Color());
}

void TWinControl::DoEnter() {
    if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
    if (OnExit) OnExit(this);
}

// The key is passed by reference: a handler that sets it to 0 swallows it, which RouteKeyPress
// checks afterwards. KeyPress works the same way with the character.
void TWinControl::KeyDown(std::uint16_t& key, TShiftState shift) {
    if (OnKeyDown) OnKeyDown(this, key, shift);
}

void TWinControl::KeyPress(char& key) {
    if (OnKeyPress) OnKeyPress(this, key);
}

// --- keys ------------------------------------------------------------------------

namespace {

// The virtual-key code of a Qt key, 0 for a key that has none.
std::uint16_t VirtualKey(int key) {
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return static_cast<std::uint16_t>(key);  // the same codes
    // Both ranges run in sequence, so F5 becomes VK_F1 + 4.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return static_cast<std::uint16_t>(VK_F1 + (key - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    // Qt reports Shift+Tab as a key of its own. It maps to the same code, and the shift state
    // tells the two apart.
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    default: return 0;
    }
}

TShiftState ShiftOf(Qt::KeyboardModifiers m) {
    TShiftState s;
    if (m & Qt::ShiftModifier) s.Include(ssShift);
    if (m & Qt::AltModifier) s.Include(ssAlt);
    if (m & Qt::ControlModifier) s.Include(ssCtrl);
    return s;
}

}  // namespace

// Offers a key press to the handlers before the widget gets it, and returns true when one of them
// swallowed it.
bool qt::RouteKeyPress(QObject* receiver, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !receiver->isWidgetType()) return false;
    TWinControl* target = nullptr;
    // The receiver may be an inner widget with no control of its own, so the nearest control above
    // it is taken. The search ends at the window, so keys in a dialog do not reach the controls of
    // the window that owns it.
    for (auto* w = static_cast<QWidget*>(receiver); w && !target;
         w = w->isWindow() ? nullptr : w->parentWidget())
        target = dynamic_cast<TWinControl*>(FindControl(w));
    if (!target) return false;
    // The form first when it previews the keys, then the control; either may
    // free the other (closing a form can), so each is asked only while its
    // widget lives.
    std::vector<QPointer<QWidget>> chain;
    TCustomForm* form = GetParentForm(target);
    if (form && form != target && form->KeyPreview()) chain.emplace_back(form->Widget());
    chain.emplace_back(target->Widget());
    auto* ke = static_cast<QKeyEvent*>(event);
    std::uint16_t key = VirtualKey(ke->key());
    const QString text = ke->text();
    // Just a single ASCII character gives a KeyPress; other text leaves ch at 0.
    char ch =
        text.size() == 1 && text[0].unicode() < 0x80 ? static_cast<char>(text[0].unicode()) : 0;
    const TShiftState shift = ShiftOf(ke->modifiers());
    // A 0 afterwards means swallowed only if there was something at the start. A semicolon, for
    // example, has no code in VirtualKey: KeyDown is skipped, but KeyPress still runs.
    const bool hadKey = key != 0, typed = ch != 0;
    bool swallowed = false;
    CallFromEventLoop([&] {
        auto control = [](const QPointer<QWidget>& w) {
            return w ? dynamic_cast<TWinControl*>(FindControl(w)) : nullptr;
        };
        // Stops as soon as a handler zeroes the key, so what the previewing form swallows does not
        // reach the control.
        for (std::size_t i = 0; key && i < chain.size(); ++i)
            if (TWinControl* c = control(chain[i])) c->KeyDown(key, shift);
        // A swallowed KeyDown suppresses the KeyPress too.
        if (hadKey && !key) {
            swallowed = true;
            return;
        }
        for (std::size_t i = 0; ch && i < chain.size(); ++i)
            if (TWinControl* c = control(chain[i])) c->KeyPress(ch);
        swallowed = typed && !ch;
    });
    return swallowed;
}

// --- TCustomControl ------------------------------------------------------------

TCustomControl::TCustomControl(TComponent* owner) : TWinControl(owner) {}

// Meant as the receiver of connections that should end with the control or with its current
// widget. It is null until a widget is attached.
QObject* TControl::Context() const { return bound_->context.get(); }

void TControl::RaiseEventFilter() {
    // Qt asks the filter installed last first, and installing one again moves it to the front,
    // ahead of filters added since Attach.
    if (bound_->filter && Widget()) Widget()->installEventFilter(bound_->filter);
}

void TControl::SetClickFromMouse(bool v) {
    // Has no effect before a widget is attached. Attach makes a new filter with mouse clicks on,
    // so the setting has to be made again after binding another widget.
    if (bound_->filter) bound_->filter->mouseClicks = v;
}

}  // namespace vcl
