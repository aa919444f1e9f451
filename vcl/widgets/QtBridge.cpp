// Conversions between the platform layer's values and Qt's; the widget
// registry; the exception hand-over from handlers to the application.
#include "QtBridge.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QWidget>

#if VCL_HAVE_XCB && QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

#include "vcl/Controls.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"

namespace vcl {

void CallFromEventLoop(const std::function<void()>& f) {
    try {
        f();
    } catch (...) {
        // Never unwind through Qt: inside event delivery the innermost notify
        // reports it once Qt has returned; outside it, report it right here.
        if (qt::NotifyDepth() > 0) {
            if (!qt::PendingException()) qt::PendingException() = std::current_exception();
        } else {
            qt::Report(std::current_exception());
        }
    }
}

namespace qt {

int ByteToUnit(const QString& text, int byteOffset) {
    if (byteOffset <= 0) return 0;
    QByteArray utf8 = text.toUtf8();
    if (byteOffset >= utf8.size()) return static_cast<int>(text.size());
    return static_cast<int>(QString::fromUtf8(utf8.left(byteOffset)).size());
}

int UnitToByte(const QString& text, int unitOffset) {
    if (unitOffset <= 0) return 0;
    return static_cast<int>(text.left(unitOffset).toUtf8().size());
}

QColor ToQColor(TColor c) {
    TColor rgb = ColorToRGB(c);
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

QFont ToQFont(const TFont& f) {
    QFont q(ToQ(f.Name()));
    int h = f.Height();
    // Negative: the character height in pixels; positive: the cell height,
    // of which the character takes about four fifths.
    int px = h < 0 ? -h : std::max(1, h * 4 / 5);
    // The installed stand-ins for the VCL-era dialog fonts run wider; one
    // pixel less per eleven keeps designed captions inside their labels.
    static const char* const narrow[] = {"MS Sans Serif", "MS Shell Dlg", "MS Shell Dlg 2",
                                         "Microsoft Sans Serif"};
    for (const char* n : narrow)
        if (f.Name() == n) px = std::max(1, (px * 10 + 5) / 11);
    q.setPixelSize(px);
    q.setBold(f.Style().Contains(fsBold));
    q.setItalic(f.Style().Contains(fsItalic));
    q.setUnderline(f.Style().Contains(fsUnderline));
    q.setStrikeOut(f.Style().Contains(fsStrikeOut));
    if (f.Pitch() == fpFixed) q.setFixedPitch(true);
    return q;
}

#if VCL_HAVE_XCB && QT_CONFIG(xcb)
namespace {

// Qt's xcb platform creates a colormap of its own for its windows, even on a
// TrueColor visual where a colormap changes nothing on the screen. Tools that
// read the screen back (xwd and everything built like it) take a window with
// a colormap other than the root's for a window of another visual and read
// it separately; where two such windows overlap, a dialog over its owner,
// the upper one comes out black, and stays so until it is moved off the
// other. A window of the screen's own visual uses the screen's colormap.
void UseScreenColormap(xcb_connection_t* c, xcb_window_t window) {
    xcb_get_window_attributes_reply_t* attrs =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    xcb_get_geometry_reply_t* geo = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    if (attrs && geo) {
        for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it)) {
            const xcb_screen_t* screen = it.data;
            if (screen->root != geo->root) continue;
            if (attrs->visual == screen->root_visual &&
                attrs->colormap != screen->default_colormap) {
                const uint32_t colormap = screen->default_colormap;
                xcb_change_window_attributes(c, window, XCB_CW_COLORMAP, &colormap);
                xcb_flush(c);
            }
            break;
        }
    }
    free(attrs);
    free(geo);
}

class TScreenColormaps : public QObject {
public:
    TScreenColormaps(QObject* parent, xcb_connection_t* c) : QObject(parent), connection_(c) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::WinIdChange && o->isWidgetType()) {
            auto* w = static_cast<QWidget*>(o);
            if (w->isWindow() && w->internalWinId())
                UseScreenColormap(connection_, static_cast<xcb_window_t>(w->internalWinId()));
        }
        return false;
    }

private:
    xcb_connection_t* connection_;
};

}  // namespace

void InstallScreenColormaps(QObject* application) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return;
    application->installEventFilter(new TScreenColormaps(application, x11->connection()));
}
#else
void InstallScreenColormaps(QObject*) {}
#endif

void InstallFontSubstitutions() {
    const QStringList sans{"DejaVu Sans Condensed", "DejaVu Sans", "Liberation Sans", "Sans Serif"};
    for (const char* name : {"MS Sans Serif", "MS Shell Dlg", "MS Shell Dlg 2",
                             "Microsoft Sans Serif", "Tahoma", "Arial", "Helvetica"})
        QFont::insertSubstitutions(name, sans);
    QFont::insertSubstitutions("Courier New", {"DejaVu Sans Mono", "Monospace"});
    QFont::insertSubstitutions("Courier", {"DejaVu Sans Mono", "Monospace"});
}

int& NotifyDepth() {
    static int depth = 0;
    return depth;
}

std::exception_ptr& PendingException() {
    static std::exception_ptr pending;
    return pending;
}

void Report(std::exception_ptr e) {
    if (!e) return;
    try {
        std::rethrow_exception(e);
    } catch (...) {
        if (Application) Application->HandleException(nullptr);
    }
}

void RequireApplication() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw EInvalidOperation(
            "Cannot create a window without an application: create a vcl::TApplication first");
}

namespace {

QHash<const QWidget*, TControl*>& Registry() {
    static QHash<const QWidget*, TControl*> registry;
    return registry;
}

}  // namespace

void RegisterWidget(const QWidget* w, TControl* c) { Registry().insert(w, c); }
void UnregisterWidget(const QWidget* w) { Registry().remove(w); }

bool HasProperty(const QWidget* w, const char* name) { return w && w->property(name).isValid(); }
QVariant Property(const QWidget* w, const char* name) { return w ? w->property(name) : QVariant(); }

}  // namespace qt

TControl* FindControl(const QWidget* widget) { return qt::Registry().value(widget, nullptr); }

}  // namespace vcl
