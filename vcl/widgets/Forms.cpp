// TCustomForm and TForm: outer size and frame, border styles and icons,
// position, showing, the modal loop, Enter / Escape and the close box.
#include "vcl/Forms.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>

#include "QtBridge.h"
#include "vcl/StdCtrls.h"

namespace vcl {

using qt::FromQ;
using qt::ToQ;

namespace {

// The forms in the order they were last shown or activated, latest first: a
// modal form belongs to the window it blocks, the first visible one here.
std::vector<TCustomForm*>& RecentForms() {
    static std::vector<TCustomForm*> forms;
    return forms;
}

void ForgetForm(TCustomForm* form) {
    auto& v = RecentForms();
    v.erase(std::remove(v.begin(), v.end(), form), v.end());
}

// The form that Show put on the screen last (nullptr once it is gone).
TCustomForm*& LastShown() {
    static TCustomForm* form = nullptr;
    return form;
}

void TouchForm(TCustomForm* form) {
    ForgetForm(form);
    RecentForms().insert(RecentForms().begin(), form);
}

// Whether the form Show put on the screen last has been activated since.
bool& LastShownActivated() {
    static bool activated = false;
    return activated;
}

// A window became the active one. While the form shown last still waits
// for its activation, another form's activation is the late answer to an
// earlier request (a loaded window manager answers in its own time), not
// the user's choice, and leaves the order as Show made it.
void NoteActivation(TCustomForm* form) {
    TCustomForm* last = LastShown();
    if (form == last) LastShownActivated() = true;
    else if (last && last->Visible() && !LastShownActivated()) return;
    TouchForm(form);
}

}  // namespace

// The top-level widget of a form. Qt's dialog runs the modal loop and
// handles the keys: Enter clicks the default button (or the focused button),
// Escape rejects, which clicks the form's Cancel button (a form without one
// ignores Escape, as the VCL does). The close box is the form's Close.
class TFormWidget : public QDialog {
public:
    explicit TFormWidget(TCustomForm* form) : QDialog(nullptr, Qt::Window), form_(form) {}
    void Detach() { form_ = nullptr; }
    void reject() override {
        TButton* cancel = form_ ? form_->CancelButton() : nullptr;
        auto* b = cancel ? qobject_cast<QPushButton*>(cancel->Widget()) : nullptr;
        if (b && b->isVisible() && b->isEnabled()) b->click();
    }
    // The modal loop ends by hiding the form (QDialog ends exec then), so
    // that OnHide fires as for every other hiding.
    void done(int r) override {
        setResult(r);
        if (form_) form_->Hide();
        else hide();
    }

protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::WindowActivate && form_) NoteActivation(form_);
        if (e->type() == QEvent::Move && form_) form_->FollowWindowPosition();
        return QDialog::event(e);
    }
    void closeEvent(QCloseEvent* e) override {
        e->ignore();
        if (!form_) return;
        TCustomForm* form = form_;
        CallFromEventLoop([form] { form->Close(); });
    }

private:
    TCustomForm* form_;
};

// --- accessibility --------------------------------------------------------------

namespace {

// Every form's window is a QDialog underneath, which Qt's accessibility
// would report as a dialog. What a form is follows from its part: the main
// form is the application's window, a modal form or one of dialog style a
// dialog, any other form a window.
class TFormAccessible : public QAccessibleWidget {
public:
    explicit TFormAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Window) {}
    QAccessible::Role role() const override {
        const TCustomForm* form = FindForm(widget());
        if (!form || (Application && Application->MainForm() == form)) return QAccessible::Window;
        return form->Modal() || form->BorderStyle() == bsDialog ? QAccessible::Dialog
                                                                : QAccessible::Window;
    }
};

QAccessibleInterface* FormAccessibleFactory(const QString&, QObject* object) {
    auto* w = qobject_cast<QWidget*>(object);
    if (!w || !w->isWindow() || !dynamic_cast<TFormWidget*>(w)) return nullptr;
    return new TFormAccessible(w);
}

}  // namespace

void qt::InstallFormAccessibility() { QAccessible::installFactory(FormAccessibleFactory); }

// --- names ---------------------------------------------------------------------

namespace {

template <class E, std::size_t N>
E ParseName(const std::string& s, const char* const (&names)[N], const char* what) {
    const int i = IndexOfName(Trim(s), names);
    if (i < 0) throw EConvertError("'" + s + "' is not a valid " + what);
    return static_cast<E>(i);
}

}  // namespace

TFormBorderStyle StringToBorderStyle(const std::string& s) {
    return ParseName<TFormBorderStyle>(s, FormBorderStyleNames, "border style");
}

TBorderIcons StringToBorderIcons(const std::string& s) {
    TBorderIcons icons;
    ForEachSetElement(s, [&](const std::string& name) {
        icons.Include(ParseName<TBorderIcon>(name, BorderIconNames, "border icon"));
    });
    return icons;
}

TPosition StringToPosition(const std::string& s) {
    return ParseName<TPosition>(s, PositionNames, "position");
}
TFormStyle StringToFormStyle(const std::string& s) {
    return ParseName<TFormStyle>(s, FormStyleNames, "form style");
}

TFrameMetrics FrameMetrics(TFormBorderStyle style) {
    switch (style) {
    case bsNone: return {0, 0};
    case bsSingle: return {3, 19};
    case bsSizeable: return {4, 19};
    case bsDialog: return {3, 19};
    case bsToolWindow: return {3, 16};
    case bsSizeToolWin: return {4, 16};
    }
    return {0, 0};
}

// --- construction ----------------------------------------------------------------

TCustomForm::TCustomForm(TComponent* owner) : TWinControl(owner) {
    qt::RequireApplication();
    auto* w = new TFormWidget(this);
    w->resize(320, 240);
    BindWidget(w);
    SizeClient(320, 240);
}

TCustomForm::TCustomForm(TComponent* owner, const std::string& uiResource) : TWinControl(owner) {
    qt::RequireApplication();
    LoadLayout(uiResource);
}

TCustomForm::~TCustomForm() {
    ForgetForm(this);
    if (LastShown() == this) LastShown() = nullptr;
    if (destroyedFlag_) *destroyedFlag_ = true;
    modal_ = false;
    if (auto* w = dynamic_cast<TFormWidget*>(Widget())) w->Detach();
    if (Application && Application->MainForm() == this) Application->SetMainForm(nullptr);
    // The owned controls go while the form still is a form.
    activeControl_ = nullptr;
    DestroyComponents();
}

TForm::TForm(TComponent* owner) : TCustomForm(owner) {}
TForm::TForm(TComponent* owner, const std::string& uiResource) : TCustomForm(owner, uiResource) {}

QWidget* TCustomForm::CreateWidget(QWidget*) { return new TFormWidget(this); }

void TCustomForm::ReadDesignSettings() {
    TWinControl::ReadDesignSettings();
    QWidget* w = Widget();
    if (qt::HasProperty(w, "BorderStyle"))
        borderStyle_ = StringToBorderStyle(DesignString("BorderStyle"));
    if (qt::HasProperty(w, "BorderIcons"))
        borderIcons_ = StringToBorderIcons(DesignString("BorderIcons"));
    if (qt::HasProperty(w, "BorderWidth")) borderWidth_ = std::max(0, DesignInt("BorderWidth", 0));
    if (qt::HasProperty(w, "Position")) position_ = StringToPosition(DesignString("Position"));
    if (qt::HasProperty(w, "FormStyle")) formStyle_ = StringToFormStyle(DesignString("FormStyle"));
    keyPreview_ = DesignBool("KeyPreview", keyPreview_);
    TFrameMetrics m = FrameMetrics(borderStyle_);
    int edge = m.Frame + borderWidth_;
    int cw = w->width(), ch = w->height();
    if (qt::HasProperty(w, "Width")) cw = DesignInt("Width", cw + 2 * edge) - 2 * edge;
    if (qt::HasProperty(w, "Height"))
        ch = DesignInt("Height", ch + 2 * edge + m.Caption) - 2 * edge - m.Caption;
    SizeClient(cw, ch);
}

void TCustomForm::WidgetBound() {
    // A form has its own font and colour.
    SetParentFont(false);
    TWinControl::WidgetBound();
    FontChanged();
    SetColor(Color());
    ApplyWindowFlags();
}

// --- caption and size ------------------------------------------------------------

std::string TCustomForm::Caption() const {
    return Widget() ? FromQ(Widget()->windowTitle()) : TControl::Caption();
}

void TCustomForm::SetCaption(const std::string& s) {
    TControl::SetCaption(s);
    if (Widget()) Widget()->setWindowTitle(ToQ(s));
}

namespace {

int Edge(TFormBorderStyle style, int borderWidth) {
    return FrameMetrics(style).Frame + borderWidth;
}

bool Sizeable(TFormBorderStyle style) { return style == bsSizeable || style == bsSizeToolWin; }

}  // namespace

int TCustomForm::Width() const { return ClientWidth() + 2 * Edge(borderStyle_, borderWidth_); }

int TCustomForm::Height() const {
    return ClientHeight() + 2 * Edge(borderStyle_, borderWidth_) +
           FrameMetrics(borderStyle_).Caption;
}

int TCustomForm::ClientWidth() const { return Widget() ? Widget()->width() : 0; }
int TCustomForm::ClientHeight() const { return Widget() ? Widget()->height() : 0; }

void TCustomForm::SetBounds(int left, int top, int width, int height) {
    int edge = Edge(borderStyle_, borderWidth_);
    int caption = FrameMetrics(borderStyle_).Caption;
    TControl::SetBounds(left, top, width, height);  // keeps the outer values
    if (QWidget* w = Widget()) {
        const int cw = std::max(0, width - 2 * edge), ch = std::max(0, height - 2 * edge - caption);
        SizeClient(cw, ch);
        // The client area's place, whatever frame the window manager draws:
        // a window shown again comes back to the same place.
        const QRect client(left + edge, top + edge + caption, cw, ch);
        w->setGeometry(client);
        // A hidden window's native geometry may have moved without the
        // widget's (a window manager letting the window go puts it where
        // its frame was); the next showing maps it where it is asked to be.
        if (QWindow* h = w->windowHandle(); h && !w->isVisible() && h->geometry() != client)
            h->setGeometry(client);
    }
}

void TCustomForm::SetClientWidth(int v) {
    if (Widget()) SizeClient(v, Widget()->height());
}

void TCustomForm::SetClientHeight(int v) {
    if (Widget()) SizeClient(Widget()->width(), v);
}

// A form of a fixed border style (all but bsSizeable and bsSizeToolWin)
// keeps the size code gives it: the window manager is told that it has no
// other, so the user cannot resize it into empty space.
void TCustomForm::SizeClient(int cw, int ch) {
    QWidget* w = Widget();
    if (!w) return;
    const QSize size(std::max(0, cw), std::max(0, ch));
    if (Sizeable(borderStyle_)) {
        w->setMinimumSize(0, 0);
        w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        w->resize(size);
    } else {
        w->setFixedSize(size);
    }
}

// Left and Top follow the window where the user or the window manager moves
// it while it shows. Not once it is hidden: a window manager that gives the
// window back to the root window may put it where its frame was.
void TCustomForm::FollowWindowPosition() {
    QWidget* w = Widget();
    if (!w || !w->isVisible()) return;
    const int edge = Edge(borderStyle_, borderWidth_);
    TControl::SetBounds(w->geometry().x() - edge,
                        w->geometry().y() - edge - FrameMetrics(borderStyle_).Caption, Width(),
                        Height());
}

void TCustomForm::SetBorderStyle(TFormBorderStyle s) {
    int w = Width(), h = Height();
    borderStyle_ = s;
    SetBounds(Left(), Top(), w, h);
    ApplyWindowFlags();
}

void TCustomForm::SetBorderIcons(TBorderIcons icons) {
    borderIcons_ = icons;
    ApplyWindowFlags();
}

void TCustomForm::SetBorderWidth(int bw) {
    int w = Width(), h = Height();
    borderWidth_ = std::max(0, bw);
    SetBounds(Left(), Top(), w, h);
}

void TCustomForm::SetPosition(TPosition p) {
    position_ = p;
    placed_ = false;
}

void TCustomForm::SetFormStyle(TFormStyle s) {
    formStyle_ = s;
    ApplyWindowFlags();
}

void TCustomForm::SetWindowState(TWindowState s) {
    windowState_ = s;
    if (!Widget()) return;
    Widget()->setWindowState(s == wsMinimized   ? Qt::WindowMinimized
                             : s == wsMaximized ? Qt::WindowMaximized
                                                : Qt::WindowNoState);
}

bool TCustomForm::HasCloseBox() const {
    return borderStyle_ != bsNone && borderIcons_.Contains(biSystemMenu);
}

bool TCustomForm::HasMinimizeBox() const {
    return HasCloseBox() && (borderStyle_ == bsSingle || borderStyle_ == bsSizeable) &&
           borderIcons_.Contains(biMinimize);
}

bool TCustomForm::HasMaximizeBox() const {
    return HasCloseBox() && (borderStyle_ == bsSingle || borderStyle_ == bsSizeable) &&
           borderIcons_.Contains(biMaximize);
}

bool TCustomForm::HasHelpBox() const {
    return HasCloseBox() && borderIcons_.Contains(biHelp) && !HasMinimizeBox() &&
           !HasMaximizeBox() && borderStyle_ != bsToolWindow && borderStyle_ != bsSizeToolWin;
}

// The window type tells the window manager what the border style means: a
// dialog style is a dialog, the tool-window styles are utility windows, and
// a modal form of another style is a dialog too (so it is kept above the
// window it blocks). Qt derives the Motif hints from the button flags: the
// functions and decorations then allow exactly the boxes the form has.
void TCustomForm::ApplyWindowFlags() {
    QWidget* w = Widget();
    if (!w) return;
    Qt::WindowFlags f = Qt::Window;
    if (borderStyle_ == bsDialog || (Modal() && borderStyle_ != bsNone)) f = Qt::Dialog;
    if (borderStyle_ == bsToolWindow || borderStyle_ == bsSizeToolWin) f = Qt::Tool;
    if (borderStyle_ == bsNone) {
        f |= Qt::FramelessWindowHint;
    } else {
        f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (HasCloseBox()) f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (HasMinimizeBox()) f |= Qt::WindowMinimizeButtonHint;
        if (HasMaximizeBox()) f |= Qt::WindowMaximizeButtonHint;
        if (HasHelpBox()) f |= Qt::WindowContextHelpButtonHint;
    }
    if (formStyle_ == fsStayOnTop) f |= Qt::WindowStaysOnTopHint;
    if (w->windowFlags() == f) return;
    bool visible = w->isVisible();
    w->setWindowFlags(f);
    if (visible) w->show();
}

// The window this form's window belongs to (WM_TRANSIENT_FOR on X11): for a
// modal form the window it blocks (the form shown or activated last), else
// the nearest form up the owner chain, else the main form; only visible ones.
QWidget* TCustomForm::OwnerWindow() const {
    auto usable = [this](const TCustomForm* f) {
        return f && f != this && f->Widget() && f->Widget()->isVisible();
    };
    if (Modal())
        for (TCustomForm* f : RecentForms())
            if (usable(f)) return f->Widget();
    for (TComponent* o = Owner(); o; o = o->Owner())
        if (auto* f = dynamic_cast<TCustomForm*>(o)) {
            if (usable(f)) return f->Widget();
            break;
        }
    TCustomForm* main = Application ? Application->MainForm() : nullptr;
    return usable(main) ? main->Widget() : nullptr;
}

// Qt hands the owner to the window system when the window is mapped, so a
// showing form whose owner has changed (its owner form appeared after it) is
// mapped again.
void TCustomForm::ApplyOwnerWindow() {
    QWidget* w = Widget();
    if (!w) return;
    QWidget* owner = OwnerWindow();
    (void)w->winId();  // the native window, so that it can carry its owner
    QWindow* h = w->windowHandle();
    QWindow* ownerHandle = owner ? owner->windowHandle() : nullptr;
    if (!h || h->transientParent() == ownerHandle) return;
    bool visible = w->isVisible();
    if (visible) w->hide();
    h->setTransientParent(ownerHandle);
    if (visible) w->show();
}

// --- active control, default and cancel buttons ------------------------------------

void TCustomForm::SetActiveControl(TWinControl* c) {
    if (c && (GetParentForm(c) != this || !c->CanFocus()))
        throw EInvalidOperation("Cannot focus a disabled or invisible window");
    activeControl_ = c;
    if (c && Visible() && c->Widget()) c->Widget()->setFocus(Qt::OtherFocusReason);
}

namespace {

template <class F>
void ForEachButton(const TWinControl* parent, F f) {
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* c = parent->Controls(i);
        if (auto* b = dynamic_cast<TButton*>(c)) f(b);
        if (auto* w = dynamic_cast<TWinControl*>(c)) ForEachButton(w, f);
    }
}

// Qt's dialog lends the default to the button that has the focus; each
// showing starts from the designed default again.
void RestoreDefaultButtons(const TWinControl* form) {
    for (bool pass : {false, true})
        ForEachButton(form, [pass](TButton* b) {
            auto* q = qobject_cast<QPushButton*>(b->Widget());
            if (q && b->Default() == pass) q->setDefault(pass);
        });
}

template <class Pred>
TButton* FindButton(const TWinControl* parent, Pred pred) {
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* c = parent->Controls(i);
        if (auto* b = dynamic_cast<TButton*>(c); b && pred(b)) return b;
        if (auto* w = dynamic_cast<TWinControl*>(c))
            if (TButton* b = FindButton(w, pred)) return b;
    }
    return nullptr;
}

}  // namespace

TButton* TCustomForm::DefaultButton() const {
    return FindButton(this, [](TButton* b) { return b->Default(); });
}

TButton* TCustomForm::CancelButton() const {
    return FindButton(this, [](TButton* b) { return b->Cancel(); });
}

void TCustomForm::FocusFirst() {
    QWidget* w = Widget();
    if (!w) return;
    if (activeControl_ && activeControl_->Widget() && activeControl_->CanFocus()) {
        activeControl_->Widget()->setFocus(Qt::ActiveWindowFocusReason);
        return;
    }
    // The first control in tab order.
    for (QWidget* n = w->nextInFocusChain(); n && n != w; n = n->nextInFocusChain()) {
        if (w->isAncestorOf(n) && n->isVisibleTo(w) && n->isEnabled() &&
            (n->focusPolicy() & Qt::TabFocus)) {
            n->setFocus(Qt::ActiveWindowFocusReason);
            return;
        }
    }
}

// --- showing ----------------------------------------------------------------------

bool TCustomForm::Visible() const { return Widget() && Widget()->isVisible(); }

void TCustomForm::SetVisible(bool v) {
    if (v) Show();
    else Hide();
}

// The VCL's positions, not QDialog's centring: Left and Top place the frame
// drawn to the VCL's metrics (tests and the PNG renderer rely on them), and
// the owner to centre on is a form, not a parent widget: the nearest form up
// the owner chain (a dialog owned by a component sits over the component's
// form), else the main form, as the VCL falls back.
void TCustomForm::ApplyPosition() {
    QScreen* screen = QGuiApplication::primaryScreen();
    QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    TCustomForm* main = Application ? Application->MainForm() : nullptr;
    TCustomForm* centre = nullptr;
    switch (position_) {
    case poScreenCenter:
    case poDesktopCenter: break;
    case poMainFormCenter: centre = main; break;
    case poOwnerFormCenter:
        for (TComponent* o = Owner(); o && !centre; o = o->Owner())
            centre = dynamic_cast<TCustomForm*>(o);
        if (!centre) centre = main;
        break;
    case poDesigned: SetBounds(Left(), Top(), Width(), Height()); return;  // as designed or set
    default: return;
    }
    if (centre == this) centre = nullptr;
    if (centre && centre->Visible())
        area = QRect(centre->Left(), centre->Top(), centre->Width(), centre->Height());
    SetBounds(area.x() + (area.width() - Width()) / 2, area.y() + (area.height() - Height()) / 2,
              Width(), Height());
}

void TCustomForm::Show() {
    QWidget* w = Widget();
    if (!w) return;
    if (!w->isVisible()) {
        CheckHandlers();
        ApplyWindowFlags();
        ApplyOwnerWindow();
        // Placed by Position at the first showing (and after Position was set
        // again); shown again, the form comes back where it was left.
        if (!placed_) ApplyPosition();
        else SetBounds(Left(), Top(), Width(), Height());
        placed_ = true;
        RestoreDefaultButtons(this);
        DoShow();
        // Qt's dialog hands the focus back to the control that had it at the
        // last showing; the form starts at its ActiveControl instead.
        TWinControl* first = activeControl_;
        w->show();
        activeControl_ = first;
        TouchForm(this);
        FocusFirst();
    } else {
        ApplyOwnerWindow();
    }
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) w->raise();
    RequestActivation();
}

namespace {

// Holds a form's activation until its window is on the screen.
class ActivateWhenExposed : public QObject {
public:
    explicit ActivateWhenExposed(QWidget* formWidget) : QObject(formWidget) {
        setObjectName("vclActivateWhenExposed");
    }
    bool pending = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Expose || !pending) return false;
        auto* window = qobject_cast<QWindow*>(watched);
        if (!window || !window->isExposed()) return false;
        pending = false;
        auto* w = static_cast<QWidget*>(parent());
        TCustomForm* form = FindForm(w);
        if (form && form->Visible() && LastShown() == form) w->activateWindow();
        return false;
    }
};

}  // namespace

// Activation is asked for once the window is on the screen, and only by the
// form shown last. Asked for at once, the request of a window
// not mapped yet waits for its mapping: a main form and the window it opens
// at once (the archive's comment) then ask in the order the window manager
// maps them, with timestamps it may weigh either way, and the keyboard ends
// up in neither window or in the other than the one on top.
void TCustomForm::RequestActivation() {
    LastShown() = this;
    LastShownActivated() = QApplication::activeWindow() == Widget();
    QWidget* w = Widget();
    QWindow* window = w ? w->windowHandle() : nullptr;
    if (!window || window->isExposed() ||
        QGuiApplication::platformName() == QLatin1String("offscreen")) {
        if (w) w->activateWindow();
        return;
    }
    // (By name: the class has no meta-object of its own for findChild.)
    auto* hold = dynamic_cast<ActivateWhenExposed*>(
        w->findChild<QObject*>("vclActivateWhenExposed", Qt::FindDirectChildrenOnly));
    if (!hold) hold = new ActivateWhenExposed(w);
    hold->pending = true;
    window->installEventFilter(hold);
}

void TCustomForm::Hide() {
    QWidget* w = Widget();
    if (!w || !w->isVisible()) return;
    w->hide();
    DoHide();
}

void TCustomForm::Close() {
    if (Modal()) {
        SetModalResult(mrCancel);
        return;
    }
    TCloseAction action = caHide;
    DoClose(action);
    switch (action) {
    case caNone: break;
    case caHide:
        if (Application && Application->MainForm() == this) Application->Terminate();
        Hide();
        break;
    case caMinimize: SetWindowState(wsMinimized); break;
    case caFree: {
        Hide();
        QPointer<QWidget> w = Widget();
        QMetaObject::invokeMethod(
            qApp,
            [w] {
                if (TCustomForm* f = FindForm(w)) delete f;
            },
            Qt::QueuedConnection);
        break;
    }
    }
}

void TCustomForm::CloseRequested(bool& accept) {
    accept = false;
    Close();
}

// A modal result ends the modal loop once the handler that set it has
// returned (it may still take the result back) and OnClose agrees.
void TCustomForm::SetModalResult(TModalResult r) {
    modalResult_ = r;
    auto* w = dynamic_cast<TFormWidget*>(Widget());
    if (r == mrNone || !modal_ || !w) return;
    QPointer<TFormWidget> guard = w;
    QMetaObject::invokeMethod(
        w,
        [this, guard] {
            CallFromEventLoop([this, guard] {
                if (!guard || !modal_ || modalResult_ == mrNone || !Visible()) return;
                TCloseAction action = caHide;
                DoClose(action);
                if (!guard || !modal_) return;
                if (action == caNone) modalResult_ = mrNone;
                else guard->done(modalResult_);
            });
        },
        Qt::QueuedConnection);
}

TModalResult TCustomForm::ShowModal() {
    auto* w = dynamic_cast<TFormWidget*>(Widget());
    if (!w) return mrNone;
    if (Visible() || Modal()) throw EInvalidOperation("Cannot make a visible window modal");
    CheckHandlers();
    modalResult_ = mrNone;
    w->setWindowModality(Qt::ApplicationModal);
    bool destroyed = false;
    modal_ = true;
    destroyedFlag_ = &destroyed;
    auto restore = [&] {
        if (destroyed) return;
        modal_ = false;
        destroyedFlag_ = nullptr;
        Hide();
        w->setWindowModality(Qt::NonModal);
    };
    try {
        Show();
        w->exec();  // shows nothing new: the form is showing already
    } catch (...) {
        restore();
        throw;
    }
    if (destroyed) return mrCancel;
    // Ended without a result: the application is quitting.
    if (modalResult_ == mrNone) modalResult_ = mrCancel;
    restore();
    return modalResult_;
}

void TCustomForm::Update() {
    if (QWidget* w = Widget()) w->repaint();
}

void TCustomForm::PaintNow() {
    QPointer<QWidget> w = Widget();
    if (!w || !w->isVisible()) return;
    constexpr auto flags = QEventLoop::ExcludeUserInputEvents;
    QCoreApplication::processEvents(flags);
    // A window the window manager has not mapped yet takes no paint: wait
    // for its exposure (the timer bounds the wait when it never comes).
    QTimer bound;
    bound.setSingleShot(true);
    bound.start(1000);
    while (w && w->isVisible() && w->windowHandle() && !w->windowHandle()->isExposed() &&
           bound.isActive())
        QCoreApplication::processEvents(flags | QEventLoop::WaitForMoreEvents);
    if (w && w->isVisible()) w->repaint();
}

void TCustomForm::DoShow() {
    if (OnShow) OnShow(this);
}

void TCustomForm::DoHide() {
    if (OnHide) OnHide(this);
}

void TCustomForm::DoClose(TCloseAction& action) {
    if (OnCloseNotify) OnCloseNotify(this);
    if (OnClose) OnClose(this, action);
}

TNotifyEvent* TCustomForm::EventByName(const std::string& name) {
    if (name == "OnShow") return &OnShow;
    if (name == "OnHide") return &OnHide;
    if (name == "OnActivate") return &OnActivate;
    if (name == "OnClose") return &OnCloseNotify;
    return TWinControl::EventByName(name);
}

// --- handlers by name -----------------------------------------------------------------

void TCustomForm::PublishHandler(const std::string& name, TNotifyEvent handler) {
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->handler == name) {
            auto* c = dynamic_cast<TControl*>(it->component);
            TNotifyEvent* e = c ? c->EventByName(it->event) : nullptr;
            if (e) *e = handler;
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
}

std::vector<std::string> TCustomForm::UnresolvedHandlers() const {
    std::vector<std::string> v;
    for (const auto& p : pending_)
        v.push_back(p.component->Name() + "." + p.event + "=" + p.handler);
    return v;
}

void TCustomForm::CheckHandlers() const {
    if (!pending_.empty()) throw EReadError("Method '" + pending_.front().handler + "' not found");
}

void TCustomForm::BindError(const std::string& name, TComponent* found) const {
    if (!found) throw EReadError("Control '" + name + "' not found");
    throw EReadError("Control '" + name + "' is a " + found->ClassName() +
                     ", not of the field's class");
}

// --- lookup -----------------------------------------------------------------------------

TCustomForm* GetParentForm(const TControl* control) {
    for (const TControl* c = control; c; c = c->Parent())
        if (auto* f = dynamic_cast<const TCustomForm*>(c)) return const_cast<TCustomForm*>(f);
    return nullptr;
}

TCustomForm* FindForm(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* f = dynamic_cast<TCustomForm*>(FindControl(w))) return f;
        if (w->isWindow()) break;
    }
    return nullptr;
}

}  // namespace vcl

namespace vcl {

QWidget* NewFormWidget(TCustomForm* form) { return new TFormWidget(form); }

}  // namespace vcl
