// TApplication: the Qt application object, the event loop and the one place
// where exceptions that left event handlers are reported.
#include <QApplication>
#include <QFileInfo>
#include <cstdio>
#include <cstring>
#include <memory>

#if VCL_HAVE_XCB
#include <xcb/xcb.h>
#endif

#include "QtBridge.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"

namespace vcl {

TApplication* Application = nullptr;

namespace {

// Counts the event deliveries on the stack; once Qt has returned from one,
// an exception that a handler let escape inside it is reported. Nothing
// unwinds through Qt's frames.
class VclQApplication : public QApplication {
public:
    VclQApplication(int& argc, char** argv) : QApplication(argc, argv) {}

    bool notify(QObject* receiver, QEvent* event) override {
        ++qt::NotifyDepth();
        bool result = false;
        try {
            result = qt::RouteKeyPress(receiver, event) || QApplication::notify(receiver, event);
        } catch (...) {
            // Thrown past CallFromEventLoop (an event filter, say): report it too.
            if (!qt::PendingException()) qt::PendingException() = std::current_exception();
        }
        --qt::NotifyDepth();
        if (qt::PendingException()) {
            std::exception_ptr e = qt::PendingException();
            qt::PendingException() = nullptr;
            qt::Report(e);
        }
        return result;
    }
};

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN) && !defined(Q_OS_ANDROID)
// Whether the window system that Qt would pick can be reached: an X server
// that accepts a connection, or a Wayland socket that exists.
bool DisplayReachable() {
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    if (!wayland.isEmpty()) {
        QString socket = QString::fromLocal8Bit(wayland);
        if (!socket.startsWith('/'))
            socket = qEnvironmentVariable("XDG_RUNTIME_DIR") + '/' + socket;
        if (QFileInfo::exists(socket)) return true;
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return false;
#if VCL_HAVE_XCB
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const bool ok = c && !xcb_connection_has_error(c);
    if (c) xcb_disconnect(c);
    return ok;
#else
    return true;
#endif
}
#endif

// Qt aborts the program when its platform cannot open the display. A
// program started with none (a service, a session without a desktop) gets
// the offscreen platform instead, unless the environment or the command line
// chose a platform; it says so once.
void ChoosePlatform(int argc, char** argv) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN) && !defined(Q_OS_ANDROID)
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return;
    for (int i = 1; argv && i < argc; ++i)
        if (argv[i] &&
            (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0))
            return;
    if (DisplayReachable()) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static bool said = false;
    if (!said)
        std::fputs("vcl: no display can be reached; the windows are drawn offscreen\n", stderr);
    said = true;
#else
    (void)argc;
    (void)argv;
#endif
}

}  // namespace

struct TApplication::Impl {
    std::unique_ptr<VclQApplication> app;
};

TApplication::TApplication(int& argc, char** argv) : TComponent(nullptr), impl_(new Impl) {
    ChoosePlatform(argc, argv);
    impl_->app = std::make_unique<VclQApplication>(argc, argv);
    impl_->app->setQuitOnLastWindowClosed(false);
    qt::InstallFontSubstitutions();
    qt::InstallScreenColormaps(impl_->app.get());
    qt::InstallFormAccessibility();
    TFont defaultFont;
    QApplication::setFont(qt::ToQFont(defaultFont));
    exeName_ = argc > 0 && argv && argv[0] ? argv[0] : "";
    title_ = qt::FromQ(QFileInfo(qt::ToQ(exeName_)).completeBaseName());
    Application = this;
}

TApplication::~TApplication() {
    // Forms owned by the application go while the Qt application exists.
    DestroyComponents();
    if (Application == this) Application = nullptr;
    impl_->app.reset();
    delete impl_;
}

void TApplication::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void TApplication::Run() {
    terminated_ = false;
    if (mainForm_) mainForm_->Show();
    while (!terminated_) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
        if (mainForm_ && !mainForm_->Visible()) terminated_ = true;
    }
}

void TApplication::Terminate() {
    terminated_ = true;
    QCoreApplication::postEvent(qApp, new QEvent(QEvent::User));  // wakes Run
}

void TApplication::HandleException(TObject* sender) {
    try {
        throw;
    } catch (const EAbort&) {
        // Silent by definition.
    } catch (const std::exception& e) {
        try {
            if (OnException) OnException(sender ? sender : this, e);
            else ShowException(e);
        } catch (...) {
            // The report itself failed; the loop goes on regardless.
        }
    } catch (...) {
        try {
            ShowException(Exception("Unknown exception"));
        } catch (...) {}
    }
}

void TApplication::ShowException(const std::exception& e) {
    std::string msg = e.what();
    if (!msg.empty() && static_cast<unsigned char>(msg.back()) > '.') msg += '.';
    std::unique_ptr<TForm> box(CreateMessageDialog(msg, mtError, {mbOK}));
    box->SetCaption(title_);
    box->ShowModal();
}

void TApplication::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == mainForm_) mainForm_ = nullptr;
}

}  // namespace vcl
