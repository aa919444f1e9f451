// Test support for GUI tests: answering modal dialogs through their real
// widgets, finding controls, the PNG output folder.
//
// Link vek::test_support: it brings a main() that sets QT_QPA_PLATFORM to
// "offscreen" when unset, creates the vcl::TApplication and fails every test
// that leaves a new top-level window behind (hidden or not) at its end.
//
//   vcl::test::ModalAnswerer answer({
//       vcl::test::TypeThenClick("EditPwd", "secret", "BitBtnOk"),
//       vcl::test::ClickCaption("OK"),      // the message box that follows
//   });
//   run->ExtractAllFiles(...);              // shows two modal dialogs
//   EXPECT_TRUE(answer.Done()) << answer.Error();
//   EXPECT_EQ(answer.Seen()[1].text, "Wrong Password, aborting!");
//
// Each step waits for the next modal dialog to be shown, optionally runs
// its Inspect function on it (read labels, type text with QTest), then
// performs its action with QTest: a mouse click on a button found by object
// name or caption, the Enter or Escape key sent to the dialog's focus
// widget, or a close through the close box (a failure when the form has
// none). A watchdog (5 s a step by default) fails the test and ends the
// dialog with mrCancel (then hides it) instead of hanging; so does a modal
// dialog that appears after the last step while the answerer lives.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

class QWidget;
class QObject;

namespace vcl {
class TCustomForm;
}

namespace vcl::test {

enum class Action { None, ClickName, ClickCaption, Enter, Escape, CloseBox };

struct Step {
    Action action = Action::None;
    std::string target;                            // object name or caption
    std::function<void(QWidget* dialog)> inspect;  // runs before the action
    bool again = false;  // acts on the modal dialog now on top even if it was answered before
};

// Click the button with this object name.
Step Click(const std::string& objectName);
// Click the button whose caption is this (with or without its '&').
Step ClickCaption(const std::string& caption);
Step PressEnter();
Step PressEscape();
Step CloseBox();
// Type text into the edit with that object name (replacing its text through
// the keyboard), then click the named button.
Step TypeThenClick(const std::string& editName, const std::string& text,
                   const std::string& buttonName);
// Any step with an inspection first: Inspect(Click("OK"), [](QWidget* d){...}).
Step Inspect(Step step, std::function<void(QWidget* dialog)> inspect);
// A step for a dialog that is still open from an earlier step (e.g. after
// a message box it raised has been answered): Again(Click("BitBtnOk")).
Step Again(Step step);

// What an answered dialog showed.
struct SeenDialog {
    std::string caption;  // window title
    std::string text;     // the "Message" label of a message box, else ""
    std::string objectName;
};

// Answers the next modal dialogs, one step each, in order. Arm it before the
// call that shows them; it stops watching when destroyed.
class ModalAnswerer {
public:
    explicit ModalAnswerer(std::vector<Step> steps, int watchdogMs = 5000);
    ~ModalAnswerer();
    ModalAnswerer(const ModalAnswerer&) = delete;
    ModalAnswerer& operator=(const ModalAnswerer&) = delete;

    // All steps were performed without error.
    bool Done() const;
    int Answered() const;
    // The first error ("no modal dialog appeared", "no button 'X' in ...").
    std::string Error() const;
    const std::vector<SeenDialog>& Seen() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// The widget of that object name inside root (recursively), or nullptr.
QWidget* FindWidget(QWidget* root, const std::string& objectName);
template <class W>
W* Find(QWidget* root, const std::string& objectName) {
    return dynamic_cast<W*>(FindWidget(root, objectName));
}

// Clicks a widget with the mouse (QTest), as a user would.
void ClickWidget(QWidget* w);
// Sends a key to a widget, or to the focus widget of its window.
void PressKey(QWidget* w, int qtKey);

// The folder under the build tree where tests write PNG files (created on
// demand), and a path in it.
std::string PngDir();
std::string PngPath(const std::string& fileName);

// Top-level widgets that exist now but did not when the test began.
std::vector<std::string> LeakedWindows();

}  // namespace vcl::test
