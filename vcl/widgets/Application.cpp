// TApplication: the Qt application object, the event loop and the one place
// where exceptions that left event handlers are reported.
#include <QApplication>
#include <QFileInfo>
#include <memory>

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
            result = QApplication::notify(receiver, event);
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

}  // namespace

struct TApplication::Impl {
    std::unique_ptr<VclQApplication> app;
};

TApplication::TApplication(int& argc, char** argv) : TComponent(nullptr), impl_(new Impl) {
    impl_->app = std::make_unique<VclQApplication>(argc, argv);
    impl_->app->setQuitOnLastWindowClosed(false);
    qt::InstallFontSubstitutions();
    qt::InstallScreenColormaps(impl_->app.get());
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
