// TVEKFolderSelectDlg and the dialogs it shows, driven as a user drives them:
// a host calls Execute, and while the browser runs its modal loop the test
// clicks folders, buttons and keys through the real widgets.
#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

#include "FolderTree.h"
#include "VclTest.h"
#include "folderselect/VEKFSDlg.h"
#include "folderselect/VEKNFDlg.h"
#include "vcl/FormRender.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"

namespace {

using fstest::FolderTree;
namespace vt = vcl::test;

// Yields null when the form behind the widget is of another type, as for the new-folder dialog, so
// tests that use the result directly assert on it first.
TVEKFSDlg* BrowserOf(QWidget* dialog) { return dynamic_cast<TVEKFSDlg*>(vcl::FindForm(dialog)); }

QLineEdit* NameEdit(QWidget* dialog) { return vt::Find<QLineEdit>(dialog, "EditNewFolderName"); }

// The answer to a dialog that should not have appeared: a failure, and
// Escape, so that the test goes on instead of waiting for it. (The browser's
// answerer stays without one: it also sees the dialogs that the browser
// opens.)
vt::Step Unexpected() {
    // Inspect takes the closing action first and the inspection second, but runs them the other
    // way round: the failure is recorded while the dialog is still open and its title readable,
    // then Escape closes it.
    return vt::Inspect(vt::PressEscape(), [](QWidget* dialog) {
        ADD_FAILURE() << "unexpected dialog \"" << dialog->windowTitle().toStdString() << "\"";
    });
}

// Runs Execute while one step answers the browser (its inspection is what
// the user does in it); returns what Execute returned.
bool ExecuteAnswered(TVEKFolderSelectDlg& dlg, vt::Step browserStep) {
    // The answerer has to exist before Execute is called, because Execute does not return until
    // the browser has been closed and nothing after that call could press a button.
    vt::ModalAnswerer answer({std::move(browserStep)});
    const bool result = dlg.Execute();
    // A non-fatal check, so the caller still gets the result of Execute. It fails when the step
    // was not used up, for instance because no browser appeared.
    EXPECT_TRUE(answer.Done()) << answer.Error();
    return result;
}

// The user's moves in the browser, then OK.
vt::Step InBrowserThenOk(std::function<void(TVEKFSDlg*)> moves) {
    // The moves are captured by value, since the step runs long after this function has returned.
    // The assertion inside leaves just the lambda, not the test that called ExecuteAnswered.
    return vt::Inspect(vt::Click("BitBtnExtractTo"), [moves](QWidget* dialog) {
        TVEKFSDlg* browser = BrowserOf(dialog);
        ASSERT_NE(browser, nullptr);
        moves(browser);
    });
}

// Clicks New Folder and answers the dialogs that follow (the new-folder
// dialog, then whatever it leads to); returns what they showed.
// Any further dialog is a failure (and answered, so that the test goes on).
std::vector<vt::SeenDialog> NewFolder(TVEKFSDlg* browser, std::vector<vt::Step> answers) {
    // Counted before the catch-all step is appended, so that step is not expected to run. With one
    // answer the list holds two steps; a second dialog would raise Answered() to 2 against an
    // expected 1 and fail.
    const int expected = static_cast<int>(answers.size());
    answers.push_back(Unexpected());
    // Installed while the browser's own answerer is still active, and before the click, because
    // the click itself runs the modal loops of the dialogs that follow.
    vt::ModalAnswerer nested(std::move(answers));
    vt::ClickWidget(browser->BitBtnNewFolder->Widget());
    // Compares a count rather than asking Done(), as the appended step is meant to be left over
    // when all goes well.
    EXPECT_EQ(nested.Answered(), expected) << nested.Error();
    return nested.Seen();
}

// Replaces the selected part of the name with typed text, then Enter.
vt::Step TypeNameThenEnter(const std::string& typed) {
    // Relies on the dialog opening with the last part of its path selected: typing "made" over the
    // proposal "alpha/New Folder" leaves "alpha/made". The text is captured by value because the
    // step runs later.
    return vt::Inspect(vt::PressEnter(), [typed](QWidget* dialog) {
        QTest::keyClicks(NameEdit(dialog), QString::fromStdString(typed));
    });
}

// Types a whole path over the proposal, then Enter.
vt::Step TypePathThenEnter(const std::string& path) {
    return vt::Inspect(vt::PressEnter(), [path](QWidget* dialog) {
        QLineEdit* edit = NameEdit(dialog);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        // Deleting is a step of its own because typing alone would not clear the field for an
        // empty path: no characters means no key events, and the proposal would stay.
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, QString::fromStdString(path));
    });
}

// ---------------------------------------------------------------------------

TEST(FolderSelectDlg, HostWalksToAFolderCreatesOneAndGetsIt) {
    FolderTree tree;
    TVEKFolderSelectDlg dlg(nullptr);
    dlg.SetDefaultDirectory(tree.root);
    // A new component has SingleClick on. It is turned off here so that the walk into "alpha"
    // depends on the double click.
    dlg.SetSingleClick(false);

    const bool ok = ExecuteAnswered(
        dlg, InBrowserThenOk([&](TVEKFSDlg* browser) {
            fstest::DoubleClickEntry(browser->DirectoryListBoxFolderSelected, "alpha");
            NewFolder(browser, {TypeNameThenEnter("made")});
            // Creating a folder also opens it, so the list and its label have moved on to the new
            // folder before OK is clicked. That is why Execute hands back "alpha/made" and not
            // "alpha".
            EXPECT_EQ(browser->DirectoryListBoxFolderSelected->Directory(),
                      tree.Path("alpha/made"));
            EXPECT_EQ(browser->Label1->Caption(), tree.Path("alpha/made"));
        }));

    EXPECT_TRUE(ok);
    EXPECT_EQ(dlg.SelectedDirectory(), tree.Path("alpha/made"));
    EXPECT_TRUE(tree.Exists("alpha/made"));
    // The variable is set by New Folder and must be null again once the browser is gone, or it
    // would point to a dialog destroyed along with it.
    EXPECT_EQ(FormVEKNFDlg, nullptr);
}

// Covers how the start directory is normalised: an empty default becomes the current directory, a
// trailing slash is dropped ("alpha/" comes back as "alpha"), and the root keeps its single slash.
// Both the OK button and Enter are used to accept.
TEST(FolderSelectDlg, OkWithoutBrowsingReturnsTheStartDirectory) {
    FolderTree tree;
    struct Case {
        const char* name;
        std::string defaultDirectory;
        std::string expected;
        vt::Step ok;
    } cases[] = {
        {"no default: the current directory, OK clicked", "", vcl::GetCurrentDir(),
         vt::Click("BitBtnExtractTo")},
        {"default as the list reports it, Enter", tree.root + "/alpha/", tree.Path("alpha"),
         vt::PressEnter()},
        {"the drive root", "/", "/", vt::PressEnter()},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        TVEKFolderSelectDlg dlg(nullptr);
        dlg.SetDefaultDirectory(c.defaultDirectory);
        EXPECT_TRUE(ExecuteAnswered(dlg, c.ok));
        EXPECT_EQ(dlg.SelectedDirectory(), c.expected);
    }
}

TEST(FolderSelectDlg, OkReturnsTheOpenedFolderNeverTheHighlightedOne) {
    FolderTree tree;
    struct Case {
        bool singleClick;
        // Relative to the tree, where "" means its root. The same click on "beta" leaves the root
        // open when SingleClick is off and opens "beta" when it is on.
        const char* expected;
    } cases[] = {{false, ""}, {true, "beta"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.singleClick);
        TVEKFolderSelectDlg dlg(nullptr);
        dlg.SetDefaultDirectory(tree.root);
        dlg.SetSingleClick(c.singleClick);
        EXPECT_TRUE(ExecuteAnswered(
            dlg, InBrowserThenOk([&](TVEKFSDlg* browser) {
                fstest::ClickEntry(browser->DirectoryListBoxFolderSelected, "beta");
                // The highlight is on "beta" in both cases, so the differing results below can
                // only come from which folder is open.
                EXPECT_EQ(fstest::Highlighted(browser->DirectoryListBoxFolderSelected), "beta");
            })));
        EXPECT_EQ(dlg.SelectedDirectory(), tree.Path(c.expected));
    }
}

// With the keyboard, also where a click opens: the arrow keys move the
// highlight and open nothing, Enter opens the highlighted folder, and Enter
// on the folder already open is OK.
TEST(FolderSelectDlg, KeyboardHighlightsWithArrowsAndOpensWithEnter) {
    FolderTree tree;
    for (bool singleClick : {true, false}) {
        SCOPED_TRACE(singleClick ? "SingleClick" : "double click");
        TVEKFolderSelectDlg dlg(nullptr);
        dlg.SetDefaultDirectory(tree.root);
        dlg.SetSingleClick(singleClick);
        // Set as the last statement of the inspection. Assertions in the lambda leave the lambda
        // alone, so this flag tells the test whether the whole table of keys was worked through.
        bool walked = false;
        // The closing Enter comes after the moves, when "alpha/two" is both highlighted and open,
        // so it counts as OK. Had the last move left another folder highlighted, Enter would open
        // that one and the browser would stay.
        EXPECT_TRUE(ExecuteAnswered(
            dlg, vt::Inspect(vt::PressEnter(), [&](QWidget* dialog) {
                TVEKFSDlg* browser = BrowserOf(dialog);
                ASSERT_NE(browser, nullptr);
                vcl::TDirectoryListBox* list = browser->DirectoryListBoxFolderSelected;
                QWidget* view = list->Widget();
                // The list must have the focus from the start, so that the keyboard works without
                // a click first.
                ASSERT_TRUE(view->hasFocus());
                // The state expected after each key. Two Downs and an Up end on "alpha" with the
                // root still open; Return opens "alpha" and keeps it highlighted; two more Downs
                // reach "two", again opening nothing; the keypad's Enter then opens "alpha/two".
                // Each move starts from the state the previous one left, so their order matters.
                struct Move {
                    Qt::Key key;
                    const char* directory;
                    const char* highlighted;
                } moves[] = {
                    {Qt::Key_Down, "", "alpha"},         {Qt::Key_Down, "", "beta"},
                    {Qt::Key_Up, "", "alpha"},           {Qt::Key_Return, "alpha", "alpha"},
                    {Qt::Key_Down, "alpha", "one"},      {Qt::Key_Down, "alpha", "two"},
                    {Qt::Key_Enter, "alpha/two", "two"},
                };
                for (const Move& m : moves) {
                    QTest::keyClick(view, m.key);
                    EXPECT_EQ(list->Directory(), tree.Path(m.directory)) << m.highlighted;
                    EXPECT_EQ(fstest::Highlighted(list), m.highlighted);
                    EXPECT_TRUE(dialog->isVisible()) << "Enter on another folder is no OK";
                }
                walked = true;
            })));
        EXPECT_TRUE(walked);
        EXPECT_EQ(dlg.SelectedDirectory(), tree.Path("alpha/two"));
    }
}

// One component serves all three ways of cancelling, which also shows that it can be executed
// again after either outcome.
TEST(FolderSelectDlg, CancelReturnsFalseAndEmptiesSelectedDirectory) {
    FolderTree tree;
    TVEKFolderSelectDlg dlg(nullptr);
    dlg.SetDefaultDirectory(tree.root);
    struct Case {
        const char* name;
        vt::Step cancel;
    } cases[] = {
        {"Cancel button", vt::Click("Cancel")},
        {"Escape", vt::PressEscape()},
        {"close box", vt::CloseBox()},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Accepting first gives SelectedDirectory a value. Without this the check for an empty
        // string after cancelling would pass even if cancelling changed nothing.
        ASSERT_TRUE(ExecuteAnswered(dlg, vt::Click("BitBtnExtractTo")));
        ASSERT_EQ(dlg.SelectedDirectory(), tree.root);
        EXPECT_FALSE(ExecuteAnswered(dlg, c.cancel));
        EXPECT_EQ(dlg.SelectedDirectory(), "");
    }
}

// A failed start differs from cancelling: the exception leaves SelectedDirectory at the value of
// the last successful run, where Cancel empties it. The first Execute is there to supply that
// value.
TEST(FolderSelectDlg, AMissingDefaultDirectoryRaisesAndLeavesNoBrowser) {
    FolderTree tree;
    TVEKFolderSelectDlg dlg(nullptr);
    dlg.SetDefaultDirectory(tree.root);
    ASSERT_TRUE(ExecuteAnswered(dlg, vt::PressEnter()));
    dlg.SetDefaultDirectory(tree.Path("missing"));
    // No answerer is set up here, because Execute has to throw before it enters the modal loop.
    // The check for leaked windows then makes sure that no half-opened browser stays behind.
    EXPECT_THROW(dlg.Execute(), vcl::EInOutError);
    EXPECT_EQ(dlg.SelectedDirectory(), tree.root);
    EXPECT_TRUE(vt::LeakedWindows().empty());
}

// Looks at the browser while it is open and compares it with the component that launched it, once
// with untouched defaults and once with nearly all the look changed. The values come from the
// component and replace those in the browser's stored layout, such as the caption "Extract To
// ...".
TEST(FolderSelectDlg, DressesTheBrowserWithItsSettings) {
    FolderTree tree;
    struct Case {
        const char* name;
        // Applied to a fresh component for each case, so settings of one case cannot reach the
        // next.
        std::function<void(TVEKFolderSelectDlg&)> set;
        const char* caption;
        int width, height, borderWidth;
        bool minimizeBox, maximizeBox;
        vcl::TFormStyle formStyle;
        int fontHeight;
        const char* png;  // rendered as the user sees it, or nullptr
    } cases[] = {
        {"defaults", [](TVEKFolderSelectDlg&) {}, "Select a Folder", 264, 364, 0, false, false,
         vcl::fsNormal, -11, "TVEKFSDlg.png"},
        {"own settings",
         [](TVEKFolderSelectDlg& d) {
             d.SetBorderStyle(vcl::bsSingle);
             d.SetBorderIcons({vcl::biSystemMenu, vcl::biMinimize});
             d.SetBorderWidth(2);
             d.SetCaption("Pick a destination");
             d.SetFormStyle(vcl::fsStayOnTop);
             d.SetWidth(300);
             d.SetHeight(420);
             d.SetPosition(vcl::poDesigned);
             d.Font()->SetHeight(-13);
         },
         "Pick a destination", 300, 420, 2, true, false, vcl::fsStayOnTop, -13, nullptr},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        TVEKFolderSelectDlg dlg(nullptr);
        dlg.SetDefaultDirectory(tree.root);
        c.set(dlg);
        // The result of Execute is ignored: the browser is cancelled after the inspection, so it
        // would be false whatever the settings are.
        ExecuteAnswered(dlg, vt::Inspect(vt::Click("Cancel"), [&](QWidget* dialog) {
                            TVEKFSDlg* browser = BrowserOf(dialog);
                            ASSERT_NE(browser, nullptr);
                            EXPECT_EQ(browser->Caption(), c.caption);
                            EXPECT_EQ(dialog->windowTitle().toStdString(), c.caption);
                            EXPECT_EQ(QApplication::focusWidget(),
                                      browser->DirectoryListBoxFolderSelected->Widget());
                            EXPECT_EQ(browser->Width(), c.width);
                            EXPECT_EQ(browser->Height(), c.height);
                            EXPECT_EQ(browser->BorderWidth(), c.borderWidth);
                            // Border style and position are compared with the component itself, so
                            // the table needs no columns for them.
                            EXPECT_EQ(browser->BorderStyle(), dlg.BorderStyle());
                            EXPECT_EQ(browser->Position(), dlg.Position());
                            EXPECT_EQ(browser->FormStyle(), c.formStyle);
                            EXPECT_TRUE(browser->HasCloseBox());
                            // The boxes depend on the border style as well as on the icons. In the
                            // defaults case the icon set includes minimize and maximize, yet
                            // neither box is expected, since the style is bsDialog; with bsSingle
                            // and biMinimize the minimize box appears.
                            EXPECT_EQ(browser->HasMinimizeBox(), c.minimizeBox);
                            EXPECT_EQ(browser->HasMaximizeBox(), c.maximizeBox);
                            EXPECT_EQ(browser->Font()->Height(), c.fontHeight);
                            EXPECT_EQ(*browser->Font(), *dlg.Font());
                            // The list fills what the label and the panel leave.
                            EXPECT_EQ(browser->Panel1->Top() + browser->Panel1->Height(),
                                      browser->ClientHeight());
                            EXPECT_EQ(browser->DirectoryListBoxFolderSelected->Width(),
                                      browser->ClientWidth());
                            if (c.png) {
                                const std::string file = vt::PngPath(c.png);
                                // Fatal within the lambda, because the size check below needs the
                                // file that was written.
                                ASSERT_TRUE(vcl::RenderFormToPng(browser, file));
                                QImage image(QString::fromStdString(file));
                                // The picture spans the form's full Width by Height, 264 by 364
                                // for the defaults, and not just its client area.
                                EXPECT_EQ(image.size(), QSize(c.width, c.height));
                            }
                        }));
    }
}

TEST(FolderSelectDlg, NewComponentHasItsDefaultsAndKeepsWhatIsSet) {
    TVEKFolderSelectDlg dlg(nullptr);
    EXPECT_EQ(dlg.DefaultDirectory(), "");
    EXPECT_EQ(dlg.NewFolderName(), "New Folder");
    EXPECT_TRUE(dlg.SingleClick());
    EXPECT_EQ(dlg.Version(), "1.0");
    // Seven is 1 + 2 + 4, the bits of the system menu, minimize and maximize icons; the help icon
    // is not part of the default set.
    EXPECT_EQ(dlg.BorderIcons().Bits(), 7u);
    EXPECT_EQ(dlg.BorderStyle(), vcl::bsDialog);
    EXPECT_EQ(dlg.BorderWidth(), 0);
    EXPECT_EQ(dlg.Caption(), "Select a Folder");
    EXPECT_EQ(dlg.FormStyle(), vcl::fsNormal);
    EXPECT_EQ(dlg.Height(), 364);
    EXPECT_EQ(dlg.Position(), vcl::poScreenCenter);
    EXPECT_EQ(dlg.Width(), 264);
    EXPECT_EQ(*dlg.Font(), vcl::TFont());
    EXPECT_EQ(dlg.SelectedDirectory(), "");

    // Each new value differs from the default checked above, so a setter without effect is
    // noticed. All are set before any is read back, which also catches a setter that overwrites
    // another property. The path need not exist, as the component is not executed.
    dlg.SetDefaultDirectory("/data");
    dlg.SetNewFolderName("Backup");
    dlg.SetSingleClick(false);
    dlg.SetVersion("2.5");
    dlg.SetBorderIcons({vcl::biHelp});
    dlg.SetBorderStyle(vcl::bsToolWindow);
    dlg.SetBorderWidth(5);
    dlg.SetCaption("Where to?");
    dlg.SetFormStyle(vcl::fsStayOnTop);
    dlg.SetHeight(500);
    dlg.SetPosition(vcl::poDesktopCenter);
    dlg.SetWidth(400);
    EXPECT_EQ(dlg.DefaultDirectory(), "/data");
    EXPECT_EQ(dlg.NewFolderName(), "Backup");
    EXPECT_FALSE(dlg.SingleClick());
    EXPECT_EQ(dlg.Version(), "2.5");
    EXPECT_EQ(dlg.BorderIcons(), vcl::TBorderIcons{vcl::biHelp});
    EXPECT_EQ(dlg.BorderStyle(), vcl::bsToolWindow);
    EXPECT_EQ(dlg.BorderWidth(), 5);
    EXPECT_EQ(dlg.Caption(), "Where to?");
    EXPECT_EQ(dlg.FormStyle(), vcl::fsStayOnTop);
    EXPECT_EQ(dlg.Height(), 500);
    EXPECT_EQ(dlg.Position(), vcl::poDesktopCenter);
    EXPECT_EQ(dlg.Width(), 400);
}

// ---------------------------------------------------------------------------
// The new-folder dialog

TEST(NewFolderDialog, ProposesTheNameBelowTheCurrentDirectoryAndSelectsIt) {
    FolderTree tree;
    const std::string alpha = tree.Path("alpha");
    struct Case {
        std::string dir;
        std::string proposedName;
        std::string text;
        std::string selected;  // empty: nothing, the caret at the end
        const char* png;
    } cases[] = {
        {"/", "New Folder", "/New Folder", "New Folder", nullptr},
        {alpha, "New Folder", alpha + "/New Folder", "New Folder", "TFormVEKNFDlg.png"},
        {alpha, "", alpha + "/", "", nullptr},
        {alpha, "a/b", alpha + "/a/b", "b", nullptr},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.text);
        TVEKFolderSelectDlg dlg(nullptr);
        dlg.SetDefaultDirectory(c.dir);
        dlg.SetNewFolderName(c.proposedName);
        // Captures the current case by reference, which works because the dialog is opened and
        // closed inside ExecuteAnswered, within the same loop iteration.
        auto look = [&](QWidget* dialog) {
            QLineEdit* edit = NameEdit(dialog);
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(dialog->windowTitle().toStdString(), "Create New Folder ...");
            EXPECT_EQ(QApplication::focusWidget(), edit);
            EXPECT_EQ(edit->text().toStdString(), c.text);
            EXPECT_EQ(edit->selectedText().toStdString(), c.selected);
            if (c.selected.empty()) {
                // With nothing selected there is no selection start to compare, so the caret is
                // checked instead: it has to stand after the trailing slash, ready for a name to
                // be typed.
                EXPECT_EQ(edit->cursorPosition(), edit->text().size());
            } else {
                // The selection must reach to the end of the text. For "/New Folder" that is 11 -
                // 10 = 1. The length is taken from a QString because the edit counts in its
                // characters, not in UTF-8 bytes.
                EXPECT_EQ(edit->selectionStart(),
                          edit->text().size() - QString::fromStdString(c.selected).size());
            }
            if (c.png) {
                const std::string file = vt::PngPath(c.png);
                EXPECT_TRUE(vcl::RenderFormToPng(vcl::FindForm(dialog), file));
                EXPECT_FALSE(QImage(QString::fromStdString(file)).isNull());
            }
        };
        // False, since the browser itself is cancelled too. The new-folder dialog is opened,
        // inspected and cancelled inside the browser's inspection, before that last click.
        EXPECT_FALSE(ExecuteAnswered(dlg, vt::Inspect(vt::Click("Cancel"), [&](QWidget* dialog) {
                                         NewFolder(BrowserOf(dialog),
                                                   {vt::Inspect(vt::Click("BitBtn2"), look)});
                                     })));
    }
}

// Follows one New Folder click through to the directory Execute returns. On success the browser
// moves to the folder named, whether new or already there; on an error or a cancel it stays on
// "alpha". A bare name such as "solo" is taken as lying below the open folder.
TEST(NewFolderDialog, CreatesOrOpensTheFolderOrReportsWhyNot) {
    struct Case {
        const char* name;
        // A function rather than a finished step, because some answers type absolute paths and the
        // tree they lie in is created anew for each case.
        std::function<vt::Step(const FolderTree&)> answer;
        const char* opened;   // the browser's directory afterwards, below the tree
        const char* created;  // a folder that exists afterwards, or nullptr
        // For "alpha/x/y" this is "alpha/x": one level is created at a time, so the attempt fails
        // and must not leave the parent folder behind. For the cancelled cases it is the proposed
        // folder.
        const char* absent;   // a folder that must not exist afterwards, or nullptr
        bool reported;        // an error message box follows the dialog
    } cases[] = {
        {"typed name", [](const FolderTree&) { return TypeNameThenEnter("made"); }, "alpha/made",
         "alpha/made", nullptr, false},
        {"proposal as it is, OK clicked", [](const FolderTree&) { return vt::Click("BitBtn1"); },
         "alpha/New Folder", "alpha/New Folder", nullptr, false},
        {"bare name typed over the whole text",
         [](const FolderTree&) { return TypePathThenEnter("solo"); }, "alpha/solo", "alpha/solo",
         nullptr, false},
        {"existing folder: opened",
         [](const FolderTree& t) { return TypePathThenEnter(t.Path("beta")); }, "beta", nullptr,
         nullptr, false},
        {"two levels at once",
         [](const FolderTree& t) { return TypePathThenEnter(t.Path("alpha/x/y")); }, "alpha",
         nullptr, "alpha/x", true},
        {"a file of that name",
         [](const FolderTree& t) { return TypePathThenEnter(t.Path("file.txt")); }, "alpha",
         nullptr, nullptr, true},
        {"empty text", [](const FolderTree&) { return TypePathThenEnter(""); }, "alpha", nullptr,
         nullptr, true},
        {"Cancel button", [](const FolderTree&) { return vt::Click("BitBtn2"); }, "alpha", nullptr,
         "alpha/New Folder", false},
        {"Escape", [](const FolderTree&) { return vt::PressEscape(); }, "alpha", nullptr,
         "alpha/New Folder", false},
        {"close box", [](const FolderTree&) { return vt::CloseBox(); }, "alpha", nullptr,
         "alpha/New Folder", false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new tree per case keeps folders made by one case from turning up as existing folders
        // in the next.
        FolderTree tree;
        TVEKFolderSelectDlg dlg(nullptr);
        dlg.SetDefaultDirectory(tree.Path("alpha"));
        const bool ok = ExecuteAnswered(
            dlg, InBrowserThenOk([&](TVEKFSDlg* browser) {
                std::vector<vt::Step> answers{c.answer(tree)};
                // The error box is the second dialog NewFolder has to answer. In the other cases
                // the list stays at one step, so a message box there is reported as unexpected.
                if (c.reported) answers.push_back(vt::ClickCaption("OK"));
                const std::vector<vt::SeenDialog> seen = NewFolder(browser, std::move(answers));
                // The size guards the access to the second entry; a wrong number of dialogs has
                // already been reported by NewFolder. The message is required to have some text,
                // whatever its wording.
                if (c.reported && seen.size() == 2) {
                    EXPECT_NE(seen[1].text, "");
                }
                // The browser goes on, the new-folder dialog stays hidden.
                EXPECT_TRUE(browser->Visible());
                // Still set after the dialog has closed, cancelled or not, because the dialog is
                // just hidden and lives on until the browser is destroyed.
                ASSERT_NE(FormVEKNFDlg, nullptr);
                EXPECT_FALSE(FormVEKNFDlg->Visible());
                EXPECT_EQ(browser->DirectoryListBoxFolderSelected->Directory(),
                          tree.Path(c.opened));
            }));
        // The browser's result is its own: an error or a cancel in the new-folder dialog does not
        // prevent OK from succeeding with the folder that is open.
        EXPECT_TRUE(ok);
        EXPECT_EQ(dlg.SelectedDirectory(), tree.Path(c.opened));
        if (c.created) {
            EXPECT_TRUE(tree.Exists(c.created));
        }
        if (c.absent) {
            EXPECT_FALSE(tree.Exists(c.absent));
        }
    }
}

// Pins down the lifetime of the new-folder dialogs: each click creates a separate form owned by
// the browser, the variable refers to the latest, and destroying the browser destroys them all and
// resets the variable.
TEST(NewFolderDialog, EveryClickMakesOneMoreAndAllGoWithTheBrowser) {
    FolderTree tree;
    TVEKFolderSelectDlg dlg(nullptr);
    dlg.SetDefaultDirectory(tree.root);
    // A QPointer becomes null when its widget is destroyed, so the check after Execute can test
    // for deletion without touching freed memory.
    std::vector<QPointer<QWidget>> dialogs;
    ExecuteAnswered(
        dlg, vt::Inspect(vt::PressEscape(), [&](QWidget* dialog) {
            TVEKFSDlg* browser = BrowserOf(dialog);
            ASSERT_NE(browser, nullptr);
            EXPECT_EQ(FormVEKNFDlg, nullptr);
            for (int i = 0; i < 3; ++i)
                NewFolder(browser, {vt::Inspect(vt::PressEscape(),
                                                [&](QWidget* d) { dialogs.emplace_back(d); })});
            ASSERT_EQ(dialogs.size(), 3u);
            // All three widgets still exist at this point, so different addresses prove different
            // dialogs and not a reused allocation.
            EXPECT_NE(dialogs[0], dialogs[1]);
            EXPECT_NE(dialogs[1], dialogs[2]);
            EXPECT_EQ(vcl::FindForm(dialogs[2]), FormVEKNFDlg);
            int owned = 0;
            // Counts by type because the browser's component list also holds its other components.
            // Three clicks must give exactly three owned dialogs.
            for (int i = 0; i < browser->ComponentCount(); ++i)
                owned += dynamic_cast<TFormVEKNFDlg*>(browser->Components(i)) != nullptr;
            EXPECT_EQ(owned, 3);
        }));
    EXPECT_EQ(FormVEKNFDlg, nullptr);
    for (const QPointer<QWidget>& d : dialogs) EXPECT_TRUE(d.isNull());
}

// ---------------------------------------------------------------------------
// The stored layouts, as the forms load them

// Assistive tools read each field under its label: the new folder's path
// under "New Folder Name / Path:", the folder list under the folder it has
// opened.
TEST(StoredLayouts, FieldsAreNamedByTheirLabels) {
    FolderTree tree;
    TVEKFSDlg browser(nullptr);
    // The list is linked to a label that shows the open folder, so changing the directory also
    // changes the name assistive tools read for it.
    browser.DirectoryListBoxFolderSelected->SetDirectory(tree.Path("alpha"));
    // Returns a marker text when a widget has no accessible interface, so the comparison fails
    // with something readable instead of dereferencing null.
    auto name = [](vcl::TControl* c) {
        QAccessibleInterface* i = QAccessible::queryAccessibleInterface(c->Widget());
        return i ? i->text(QAccessible::Name).toStdString() : std::string("(none)");
    };
    EXPECT_EQ(name(browser.DirectoryListBoxFolderSelected), tree.Path("alpha"));
    TFormVEKNFDlg newFolder(nullptr);
    EXPECT_EQ(name(newFolder.EditNewFolderName), "New Folder Name / Path:");
}

TEST(StoredLayouts, FormsLoadTheirSettings) {
    TVEKFSDlg browser(nullptr);
    // Declared after its owner on purpose: locals are destroyed in reverse order, so the dialog
    // goes first and removes itself from the browser. The other way round the browser would try to
    // delete an object on the stack.
    TFormVEKNFDlg dialog(&browser);
    EXPECT_EQ(FormVEKNFDlg, nullptr);  // only New Folder stores its dialogs there
    // Each row joins several properties into one string, in the order they are read, with booleans
    // and enumerations as numbers. The browser's border row, "3 1 1 4", is thus style, width, icon
    // bits and position. These are the layout's own values, before a component's Execute applies
    // its settings.
    struct Row {
        const char* what;
        std::string actual, expected;
    } rows[] = {
        {"browser caption", browser.Caption(), "Extract To ..."},
        {"browser client",
         vcl::IntToStr(browser.ClientWidth()) + "x" + vcl::IntToStr(browser.ClientHeight()),
         "256x351"},
        {"browser border",
         vcl::IntToStr(browser.BorderStyle()) + " " + vcl::IntToStr(browser.BorderWidth()) + " " +
             vcl::IntToStr(browser.BorderIcons().Bits()) + " " + vcl::IntToStr(browser.Position()),
         "3 1 1 4"},
        {"label",
         vcl::IntToStr(browser.Label1->AutoSize()) + " " +
             vcl::IntToStr(browser.Label1->Alignment()) + " " +
             vcl::ColorToString(browser.Label1->Color()) + " " +
             vcl::ColorToString(browser.Label1->Font()->Color()),
         "0 2 cl3DDkShadow clWhite"},
        {"list links",
         vcl::IntToStr(browser.DirectoryListBoxFolderSelected->DirLabel() == browser.Label1) + " " +
             vcl::IntToStr(browser.DriveComboBox1->DirList() ==
                           browser.DirectoryListBoxFolderSelected) +
             " " + vcl::IntToStr(browser.DirectoryListBoxFolderSelected->ItemHeight()),
         "1 1 16"},
        {"panel",
         vcl::IntToStr(browser.Panel1->BevelOuter()) + " '" + browser.Panel1->Caption() + "'",
         "0 ''"},
        {"New Folder",
         browser.BitBtnNewFolder->Caption() + " " +
             vcl::IntToStr(browser.BitBtnNewFolder->NumGlyphs()) + " " +
             browser.BitBtnNewFolder->Glyph()->FileName(),
         "New Folder 2 :/VEKFSPkg/NewFolder.xpm"},
        {"OK",
         browser.BitBtnExtractTo->Caption() + " " + vcl::IntToStr(browser.BitBtnExtractTo->Kind()) +
             " " + vcl::IntToStr(browser.BitBtnExtractTo->ModalResult()) + " " +
             vcl::IntToStr(browser.BitBtnExtractTo->Default()),
         "Ok 1 1 1"},
        {"Cancel",
         browser.Cancel->Caption() + " " + vcl::IntToStr(browser.Cancel->Kind()) + " " +
             vcl::IntToStr(browser.Cancel->ModalResult()) + " " +
             vcl::IntToStr(browser.Cancel->Cancel()),
         "Cancel 2 2 1"},
        {"dialog",
         dialog.Caption() + " " + vcl::IntToStr(dialog.ClientWidth()) + "x" +
             vcl::IntToStr(dialog.ClientHeight()) + " " + vcl::IntToStr(dialog.BorderStyle()),
         "Create New Folder ... 322x78 3"},
        {"dialog parts",
         dialog.Label1->Caption() + " " + vcl::IntToStr(dialog.EditNewFolderName->AutoSelect()) +
             " " + vcl::IntToStr(dialog.BitBtn1->Kind()) + " " +
             vcl::IntToStr(dialog.BitBtn2->Kind()),
         "New Folder Name / Path: 0 1 2"},
    };
    // Non-fatal and labelled with the row's name, so one run lists all the settings that differ.
    for (const Row& r : rows) EXPECT_EQ(r.actual, r.expected) << r.what;
}

}  // namespace
