// A host program without a display and without any Qt setting: the
// application chooses the offscreen platform instead of aborting, and a
// window made before the application raises instead of aborting. Each case
// runs in a child process of its own (a death test), with the environment
// of a program started from a service: no DISPLAY, no QT_QPA_PLATFORM.
#include <QGuiApplication>
#include <QWidget>

#include <cstdlib>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "vcl/Forms.h"
#include "vcl/SysUtils.h"

namespace {

const char* const kNotice = "no display can be reached";

int Occurrences(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// In the child: the environment of a program with no window system, then a
// form shown by an application; exits 0 when it showed on offscreen.
[[noreturn]] void ShowFormWithout(const char* display, int applications) {
    ::unsetenv("QT_QPA_PLATFORM");
    ::unsetenv("WAYLAND_DISPLAY");
    if (display) ::setenv("DISPLAY", display, 1);
    else ::unsetenv("DISPLAY");
    bool ok = true;
    for (int i = 0; i < applications; ++i) {
        int argc = 1;
        char name[] = "host";
        char* argv[] = {name, nullptr};
        vcl::TApplication app(argc, argv);
        vcl::TForm form(&app);
        form.SetCaption("Host");
        form.Show();
        app.ProcessMessages();
        ok = ok && QGuiApplication::platformName() == "offscreen" && form.Visible();
        form.Hide();
    }
    std::exit(ok ? 0 : 3);
}

TEST(NoDisplay, ApplicationDrawsOffscreenAndSaysSoOnce) {
    struct Case {
        const char* name;
        const char* display;  // nullptr: unset
    } cases[] = {
        {"no DISPLAY", nullptr},
        {"empty DISPLAY", ""},
        {"a display nobody serves", ":4711"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(ShowFormWithout(c.display, 2), ::testing::ExitedWithCode(0),
                    ::testing::Truly(
                        [](const std::string& err) { return Occurrences(err, kNotice) == 1; }));
    }
}

// A platform the host chose is left alone, even without a display.
[[noreturn]] void StartOnChosenPlatform() {
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("QT_QPA_PLATFORM", "minimal", 1);
    int argc = 1;
    char name[] = "host";
    char* argv[] = {name, nullptr};
    vcl::TApplication app(argc, argv);
    std::exit(QGuiApplication::platformName() == "minimal" ? 0 : 3);
}

TEST(NoDisplay, ChosenPlatformIsKept) {
    EXPECT_EXIT(StartOnChosenPlatform(), ::testing::ExitedWithCode(0),
                ::testing::Not(::testing::HasSubstr(kNotice)));
}

// No application yet: making a window raises a clear error, and once the
// application exists the same call works.
TEST(NoDisplay, FormBeforeApplicationRaises) {
    ASSERT_EQ(vcl::Application, nullptr);
    try {
        vcl::TForm form(nullptr);
        FAIL() << "a form was made without an application";
    } catch (const vcl::EInvalidOperation& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("create a vcl::TApplication first"));
    }
    vcl::TComponent owner(nullptr);
    EXPECT_THROW(vcl::TForm(&owner, ":/none.ui"), vcl::EInvalidOperation);
    EXPECT_EQ(owner.ComponentCount(), 0);  // the failed form left its owner again
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
}

}  // namespace
