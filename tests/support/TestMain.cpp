// main() of every GUI test: the offscreen platform unless told otherwise,
// the application object, and a check after each test that it left no new
// top-level window behind.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <unistd.h>
#include <QSet>
#include <QWidget>

#include "VclTest.h"
#include "vcl/Forms.h"

namespace vcl::test {

namespace {

QSet<QWidget*>& WindowsAtStart() {
    static QSet<QWidget*> windows;
    return windows;
}

// Parentless windows only: popups and the like belong to their widgets.
QList<QWidget*> Windows() {
    QList<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (!w->parentWidget()) out.push_back(w);
    return out;
}

class LeakCheck : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        WindowsAtStart().clear();
        for (QWidget* w : Windows()) WindowsAtStart().insert(w);
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        for (const std::string& leak : LeakedWindows())
            ADD_FAILURE() << "window left behind: " << leak;
        // Hide what leaked so that the next test starts clean.
        for (QWidget* w : Windows())
            if (!WindowsAtStart().contains(w)) w->hide();
    }
};

}  // namespace

std::vector<std::string> LeakedWindows() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::vector<std::string> leaks;
    for (QWidget* w : Windows()) {
        if (WindowsAtStart().contains(w)) continue;
        leaks.push_back(std::string(w->metaObject()->className()) + " '" +
                        w->objectName().toStdString() + "' \"" + w->windowTitle().toStdString() +
                        "\"" + (w->isVisible() ? " (visible)" : " (hidden)"));
    }
    return leaks;
}

}  // namespace vcl::test

int main(int argc, char** argv) {
    // CTest's environment does not reach gtest_discover_tests, so the default
    // is set here.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) {
        QString dir = QDir::tempPath() + "/vek-test-runtime-" + QString::number(::getuid());
        QDir().mkpath(dir);
        QFile::setPermissions(
            dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", dir.toUtf8());
    }
    ::testing::InitGoogleTest(&argc, argv);
    vcl::TApplication app(argc, argv);
    auto& listeners = ::testing::UnitTest::GetInstance()->listeners();
    // A listener that raises failures goes before the printer.
    auto* printer = listeners.Release(listeners.default_result_printer());
    listeners.Append(new vcl::test::LeakCheck);
    if (printer) listeners.Append(printer);
    return RUN_ALL_TESTS();
}
