// The demo host's main window, driven through its buttons: listing into the
// grid, testing, extracting all or the selected rows into the folder chosen
// in the folder browser, and the event log.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QApplication>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>

#include <gtest/gtest.h>

#include "DemoMain.h"
#include "unace.h"
#include "VclTest.h"
#include "vcl/Forms.h"

namespace fs = std::filesystem;
namespace vt = vcl::test;

namespace {

// Drives the demo's main form as a user would and checks what comes of it. Button clicks go
// through the Qt widgets; a test that expects a modal box sets up a ModalAnswerer before the
// click, because the click returns only after the box has closed. Results are then read from the
// log, the status text, the grid and the files on disk. SetUp gives each test a new form, an empty
// output folder and its own settings file, so the tests can run in any order. Several tests open a
// second form on the same settings file to stand for the next start.
class DemoWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = std::make_unique<TFormDemoMain>(nullptr);
        // The comment dialog is modal. Left on, it could open in the middle of a run and upset the
        // number and order of the boxes a test answers.
        form->VEKUnACE1->SetShowCommentsDlg(false);
        // The folder is named after the test alone, without its suite, for example
        // demo-window/ListFillsTheGridThroughDisplayGrid. Two tests of one name would share a
        // folder, so names must differ across both suite names used here.
        out = fs::path(vt::PngDir()).parent_path() / "demo-window" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Files left by an earlier run would change what FilesIn returns and bring up the
        // overwrite question, so the folder is emptied before it is made again.
        fs::remove_all(out);
        fs::create_directories(out);
        // The window's settings of this test alone, never the user's.
        settings = out.string() + ".ini";
        // The ini file lies beside the output folder, not in it, so FilesIn(out) does not count
        // it. It is removed before the form is given its path; otherwise archives remembered by an
        // earlier run would show up as recent.
        fs::remove(settings);
        form->SetSettingsFile(settings);
        // The folder browser starts in this directory, so a test that only clicks BitBtnExtractTo
        // extracts into out.
        form->VEKFolderSelectDlg1->SetDefaultDirectory(out.string());
    }

    // An empty log gives an empty string; without the check, index -1 would be asked for.
    std::string LastLog() const {
        vcl::TStrings* lines = form->MemoLog->Lines();
        return lines->Count() ? lines->Strings(lines->Count() - 1) : "";
    }

    // Paths are relative to dir and folders are left out, so a result looks like
    // "notes/letters/reply.txt". The set makes comparisons independent of the order in which the
    // directory is read. A dir that does not exist makes the iterator throw.
    std::set<std::string> FilesIn(const fs::path& dir) const {
        std::set<std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(dir))
            if (e.is_regular_file()) files.insert(fs::relative(e.path(), dir).string());
        return files;
    }

    // The click goes to the widget and does not call the handler, so a disabled button refuses it.
    // ActionsAreDisabledDuringARun relies on this.
    void Click(vcl::TControl* button) { vt::ClickWidget(button->Widget()); }

    // The form is made with a null owner, so this pointer alone deletes it, after each test.
    std::unique_ptr<TFormDemoMain> form;
    fs::path out;
    // Kept as a member so that a test can open a second window on the same file.
    std::string settings;
};

TEST_F(DemoWindowTest, ArchiveButtonsWaitForAnArchive) {
    for (vcl::TButton* b :
         {form->ButtonList, form->ButtonTest, form->ButtonExtractAll, form->ButtonExtractSelected})
        EXPECT_FALSE(b->Enabled()) << b->Name();
    EXPECT_TRUE(form->ButtonOpen->Enabled());
    form->SetArchive(VEK_SAMPLE_ARCHIVE);
    for (vcl::TButton* b :
         {form->ButtonList, form->ButtonTest, form->ButtonExtractAll, form->ButtonExtractSelected})
        EXPECT_TRUE(b->Enabled()) << b->Name();
    EXPECT_EQ(form->EditArchive->Text(), VEK_SAMPLE_ARCHIVE);
}

// The list has 9 entries and the grid a heading in row 0, which makes 10 rows. Cells takes the
// column first: Cells(0, 9) is the name of the last entry and Cells(5, 9) the sixth column of the
// same row.
TEST_F(DemoWindowTest, ListFillsTheGridThroughDisplayGrid) {
    form->SetArchive(VEK_SAMPLE_ARCHIVE);
    Click(form->ButtonList);
    EXPECT_EQ(LastLog(), "RetrieveHeaderList: 9 entries");
    ASSERT_EQ(form->StringGridEntries->RowCount(), 10);
    EXPECT_EQ(form->StringGridEntries->Cells(0, 0), "Filename");
    EXPECT_EQ(form->StringGridEntries->Cells(0, 1), "notes");
    EXPECT_EQ(form->StringGridEntries->Cells(0, 9), "the-lighthouse.txt");
    EXPECT_EQ(form->StringGridEntries->Cells(5, 9), "sample.ace");
}

TEST_F(DemoWindowTest, TestLogsEveryEventInOrder) {
    form->SetArchive(VEK_SAMPLE_ARCHIVE);
    form->VEKUnACE1->SetShowProgressDlg(false);
    Click(form->ButtonTest);
    std::vector<std::string> log = form->MemoLog->Lines()->ToVector();
    // Guards the indexes below: with four lines, log[2] and log[size - 2] are still inside the
    // vector.
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log.front(), "OnChangeVolume: " VEK_SAMPLE_ARCHIVE);
    EXPECT_EQ(log[1], "BeforeTest");
    EXPECT_EQ(log[2], "DuringTest: notes");
    EXPECT_EQ(log[log.size() - 2], "AfterTest");
    EXPECT_EQ(log.back(), "TestAllFiles: 128 (end of archive)");
    // The count must be exactly one, so both a missing event and one reported twice fail.
    EXPECT_EQ(std::count(log.begin(), log.end(), "OnProcessData: 1880 bytes"), 1) << "readme.txt";
}

TEST_F(DemoWindowTest, ExtractAllGoesWhereTheFolderBrowserSays) {
    form->SetArchive(VEK_SAMPLE_ARCHIVE);
    {
        // The answerer must exist before the click, because ButtonExtractAll opens the browser
        // modally and Click does not return until it is closed. Done() then tells whether each
        // planned step was used.
        vt::ModalAnswerer answer({vt::Click("BitBtnExtractTo")});
        Click(form->ButtonExtractAll);
        EXPECT_TRUE(answer.Done()) << answer.Error();
    }
    EXPECT_EQ(LastLog(), "ExtractAllFiles: 128 (end of archive)");
    // Nine entries are listed but only seven files are expected, because FilesIn skips folders
    // such as notes.
    EXPECT_EQ(FilesIn(out).size(), 7u);
    EXPECT_TRUE(FilesIn(out).count("notes/letters/reply.txt"));
}

TEST_F(DemoWindowTest, CancellingTheFolderBrowserExtractsNothing) {
    form->SetArchive(VEK_SAMPLE_ARCHIVE);
    {
        vt::ModalAnswerer answer({vt::Click("Cancel")});
        Click(form->ButtonExtractAll);
        EXPECT_TRUE(answer.Done()) << answer.Error();
    }
    EXPECT_EQ(LastLog(), "Folder selection cancelled");
    EXPECT_TRUE(FilesIn(out).empty());
}

TEST_F(DemoWindowTest, ExtractSelectedTakesTheSelectedRowsOnly) {
    form->SetArchive(VEK_SAMPLE_ARCHIVE);
    Click(form->ButtonExtractSelected);
    EXPECT_EQ(LastLog(), "No rows selected");  // and no dialog

    Click(form->ButtonList);
    // Row 0 is the heading, so rows 4 and 8 are the fourth and eighth entries. The list has to be
    // fetched first, since before that there are no entry rows to select.
    form->SelectRows({4, 8});
    ASSERT_EQ(form->SelectedRows(), (std::vector<int>{4, 8}));
    {
        vt::ModalAnswerer answer({vt::Click("BitBtnExtractTo")});
        Click(form->ButtonExtractSelected);
        EXPECT_TRUE(answer.Done()) << answer.Error();
    }
    EXPECT_EQ(LastLog(), "ExtractSelectedFiles (2 entries): 128 (end of archive)");
    // The whole set is compared, so an extra file fails as well as a missing one. The entry keeps
    // its path: reply.txt lands in notes/letters under the chosen folder.
    EXPECT_EQ(FilesIn(out), (std::set<std::string>{"notes/letters/reply.txt", "readme.txt"}));
}

// A file dragged from a file manager and dropped on the window.
bool Drop(QWidget* target, const std::string& file) {
    // The events hold only a pointer to this object. It may live on the stack because sendEvent
    // returns after the event has been handled.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // A target that refuses the drag is not sent the drop, just as Qt delivers no drop to a widget
    // that did not accept the enter event.
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

using DemoHostTest = DemoWindowTest;

TEST_F(DemoHostTest, DroppedArchiveIsOpenedAndRemembered) {
    for (QWidget* target : {form->Widget(), form->StringGridEntries->Widget()}) {
        // Archive and row count are reset on each pass. Otherwise the second target would pass on
        // what the first drop left behind.
        form->SetArchive("");
        form->StringGridEntries->SetRowCount(2);
        ASSERT_TRUE(Drop(target, VEK_SAMPLE_ARCHIVE)) << target->objectName().toStdString();
        EXPECT_EQ(form->Archive(), VEK_SAMPLE_ARCHIVE);
        EXPECT_EQ(form->StringGridEntries->RowCount(), 10) << "and listed";
        EXPECT_EQ(form->StatusText(), "9 entries");
    }
    // Not a file: refused.
    QMimeData text;
    // The data carries text but no URLs, so the window has no file to open and must leave the
    // enter event unaccepted.
    text.setText("just text");
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form->Widget(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    // The archive was opened twice, once for each target, yet is remembered once.
    EXPECT_EQ(form->RecentArchives(), std::vector<std::string>{VEK_SAMPLE_ARCHIVE});
}

TEST_F(DemoHostTest, RecentArchivesNewestFirstAndReopenedFromTheMenu) {
    EXPECT_FALSE(form->ButtonRecent->Enabled()) << "nothing recent yet";
    std::vector<std::string> paths;
    // With kMaxRecent at 8 this opens ten archives, a0 to a9. The list keeps the newest eight, a9
    // down to a2, and drops a0 and a1.
    for (int i = 0; i < TFormDemoMain::kMaxRecent + 2; ++i) {
        paths.push_back((out / ("a" + std::to_string(i) + ".ace")).string());
        // Each path must hold a real archive, because OpenArchive also lists the file and a bad
        // one would bring up an error box that nothing here answers.
        fs::copy_file(VEK_SAMPLE_ARCHIVE, paths.back());
        form->OpenArchive(paths.back());
    }
    form->OpenArchive(paths[5]);  // again: moves to the top, not twice
    // Opening a5 again takes it from its place between a6 and a4 and puts it first; the length
    // stays at eight, so a2 is not pushed out.
    std::vector<std::string> expected = {paths[5], paths[9], paths[8], paths[7],
                                         paths[6], paths[4], paths[3], paths[2]};
    EXPECT_EQ(form->RecentArchives(), expected);

    // Another window (the next start of the demo) reads them back.
    TFormDemoMain next(nullptr);
    // The first window is still open at this point, so the list must have been saved as the
    // archives were opened and not only on closing.
    next.SetSettingsFile(settings);
    EXPECT_TRUE(next.ButtonRecent->Enabled());
    auto* button = dynamic_cast<QPushButton*>(next.ButtonRecent->Widget());
    ASSERT_NE(button, nullptr);
    ASSERT_NE(button->menu(), nullptr);
    QList<QAction*> actions = button->menu()->actions();
    ASSERT_EQ(actions.size(), TFormDemoMain::kMaxRecent);
    EXPECT_EQ(actions[0]->text().toStdString(), paths[5]);
    // The first window writes a newer archive into the shared settings file. The second one must
    // pick it up when its menu opens, not only when it starts.
    form->OpenArchive(VEK_SAMPLE_ARCHIVE);
    emit button->menu()->aboutToShow();  // the menu is filled as it opens
    // The actions are fetched again because refilling the menu may have replaced the ones read
    // before.
    actions = button->menu()->actions();
    ASSERT_EQ(actions[0]->text().toStdString(), VEK_SAMPLE_ARCHIVE);
    actions[0]->trigger();
    EXPECT_EQ(next.Archive(), VEK_SAMPLE_ARCHIVE);
    EXPECT_EQ(next.StringGridEntries->RowCount(), 10);
}

TEST_F(DemoHostTest, NumbersStandRightAlignedInTheGrid) {
    form->SetArchive(VEK_SAMPLE_ARCHIVE);
    Click(form->ButtonList);
    auto* table = dynamic_cast<QTableWidget*>(form->StringGridEntries->Widget());
    ASSERT_NE(table, nullptr);
    // Starts at 1 to skip the heading row.
    for (int row = 1; row < table->rowCount(); ++row) {
        for (int col = 0; col < 6; ++col) {
            QTableWidgetItem* item = table->item(row, col);
            ASSERT_NE(item, nullptr);
            // textAlignment holds horizontal and vertical flags together, so only the right-align
            // bit is tested.
            const bool right = (item->textAlignment() & Qt::AlignRight) != 0;
            EXPECT_EQ(right, col == 1 || col == 2 || col == 4) << row << "," << col;
        }
    }
}

TEST_F(DemoHostTest, StatusBarAndErrorsOfTheLastRun) {
    form->SetArchive(VEK_SAMPLE_ARCHIVE);
    form->VEKUnACE1->SetShowProgressDlg(false);
    {
        // An answerer with no steps: Answered() staying at 0 shows that a successful test opens no
        // box.
        vt::ModalAnswerer none({});
        Click(form->ButtonTest);
        EXPECT_EQ(none.Answered(), 0);
    }
    EXPECT_EQ(form->StatusText(), "Test: OK");

    // A file that is no archive: said so as it is opened, and again, by the
    // window, when it is tested (the component shows nothing for a check
    // that failed).
    const std::string bad = (out / "bad.ace").string();
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the archive is opened.
    std::ofstream(bad) << "not an archive";
    const std::string reason = std::string(ACEErrorString(4)) + ": " + bad;
    {
        vt::ModalAnswerer answer({vt::ClickCaption("OK")});
        form->OpenArchive(bad);
        EXPECT_TRUE(answer.Done()) << answer.Error();
        ASSERT_EQ(answer.Seen().size(), 1u);
        EXPECT_EQ(answer.Seen()[0].text, "Cannot list bad.ace: " + reason);
    }
    {
        vt::ModalAnswerer answer({vt::ClickCaption("OK")});
        // The failed listing leaves bad.ace as the current archive, so the test button can still
        // be used and reports the same reason under its own heading.
        Click(form->ButtonTest);
        EXPECT_TRUE(answer.Done()) << answer.Error();
        ASSERT_EQ(answer.Seen().size(), 1u);
        EXPECT_EQ(answer.Seen()[0].text, "Test failed: " + reason);
    }
    EXPECT_EQ(form->StatusText(), "Test: " + reason);
}

// A wrong password is said so and asked again; the right one extracts.
// Cancelled, the run stops without a second box.
TEST_F(DemoHostTest, AWrongPasswordIsAskedAgain) {
    form->SetArchive(VEK_DEMO_SECRET);
    form->VEKUnACE1->SetShowProgressDlg(false);
    const std::string dest = (out / "secret").string();
    fs::create_directories(dest);
    {
        // Three boxes follow one another within a single ExtractAll call: the password dialog, the
        // message about the wrong password, and the password dialog again.
        vt::ModalAnswerer answer({vt::TypeThenClick("EditPwd", "not it", "BitBtnOk"),
                                  vt::ClickCaption("OK"),
                                  vt::Again(vt::TypeThenClick("EditPwd", "vek-demo", "BitBtnOk"))});
        // 128 is the result of a run that reached the end of the archive, the same code the log
        // shows as "end of archive".
        EXPECT_EQ(form->ExtractAll(dest), 128);
        EXPECT_TRUE(answer.Done()) << answer.Error();
        ASSERT_EQ(answer.Seen().size(), 3u);
        EXPECT_EQ(answer.Seen()[1].text, "Wrong password for readme.txt. Try again.");
    }
    EXPECT_EQ(FilesIn(dest), std::set<std::string>{"readme.txt"});
    EXPECT_EQ(form->StatusText(), "Extract All: OK");
    {
        vt::ModalAnswerer answer({vt::Click("BitBtnCancel")});
        // The right password was given in the run before, yet the test asks again: it is not
        // carried over to the next run. One answered box also means that cancelling brings no
        // error message.
        Click(form->ButtonTest);
        EXPECT_TRUE(answer.Done()) << answer.Error();
        EXPECT_EQ(answer.Answered(), 1);
    }
    // rfind with position 0 only looks at the start of the string, so this checks the prefix and
    // leaves the rest of the text open.
    EXPECT_EQ(form->StatusText().rfind("Test: ", 0), 0u);
}

// The component's own message comes through OnError into the log and the
// status bar, with no second box; an answered question brings no box.
TEST_F(DemoHostTest, ComponentMessagesReachTheLogWithoutASecondBox) {
    form->SetArchive(VEK_SAMPLE_ARCHIVE);
    form->VEKUnACE1->SetShowProgressDlg(false);
    const std::string dest = (out / "x").string();
    fs::create_directories(dest);
    // The first run fills the folder, so the second one meets existing files and has to ask about
    // overwriting.
    ASSERT_EQ(form->ExtractAll(dest), 128);
    {
        vt::ModalAnswerer answer({vt::Click("BitBtn3")});  // the overwrite question: Cancel
        EXPECT_EQ(form->ExtractAll(dest), 11);
        EXPECT_TRUE(answer.Done()) << answer.Error();
        EXPECT_EQ(answer.Answered(), 1);
    }
    EXPECT_EQ(form->StatusText(), "Extract All: " + std::string(ACEErrorString(11)) + " (11)");

    // A destination that is gone: the component's reason, in one box.
    {
        vt::ModalAnswerer answer({vt::ClickCaption("OK")});
        EXPECT_EQ(form->ExtractAll((out / "gone").string()), 5);
        EXPECT_TRUE(answer.Done()) << answer.Error();
        ASSERT_EQ(answer.Seen().size(), 1u);
        EXPECT_EQ(answer.Seen()[0].text,
                  "Extract All failed: destination folder missing: " + (out / "gone").string());
    }
    std::vector<std::string> log = form->MemoLog->Lines()->ToVector();
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "OnError 5: destination folder missing: " + (out / "gone").string()),
              log.end());
}

// During a run every action is off: no second run can start from the window.
TEST_F(DemoHostTest, ActionsAreDisabledDuringARun) {
    form->OpenArchive(VEK_SAMPLE_ARCHIVE);
    form->VEKUnACE1->SetShowProgressDlg(false);
    int tests = 0, during = 0;
    std::vector<std::string> enabled;
    // The handler runs inside the test run itself, the only moment at which the disabled state can
    // be seen. Names are collected instead of counted, so a failure shows which button stayed on.
    form->OnComponentEvent = [&](const std::string& event) {
        if (event == "BeforeTest") ++tests;
        if (event != "DuringTest") return;
        ++during;
        for (vcl::TControl* c : std::initializer_list<vcl::TControl*>{
                 form->ButtonOpen, form->ButtonList, form->ButtonTest, form->ButtonExtractAll,
                 form->ButtonExtractSelected, form->ButtonRecent})
            if (c->Enabled()) enabled.push_back(c->Name());
        Click(form->ButtonTest);  // refused by the disabled button
    };
    Click(form->ButtonTest);
    // Without this check the test would also pass if DuringTest never came and nothing had been
    // looked at.
    EXPECT_GT(during, 1);
    EXPECT_EQ(tests, 1);
    EXPECT_EQ(enabled, std::vector<std::string>{});
    EXPECT_EQ(form->StatusText(), "Test: OK");
    EXPECT_TRUE(form->ButtonTest->Enabled());
    EXPECT_TRUE(form->ButtonRecent->Enabled());
}

// The layout follows the window; geometry and the last extraction folder
// come back at the next start.
TEST_F(DemoHostTest, LayoutFollowsTheWindowAndStateIsKept) {
    form->Show();
    form->SetBounds(40, 30, 900, 700);
    QWidget* w = form->Widget();
    // The expected edges are taken from the widget's own size, not from the 900 and 700 passed to
    // SetBounds. If cw is 900, grid and log end at 892, the open button at 891, and the edit field
    // 8 pixels before that button.
    const int cw = w->width(), ch = w->height();
    EXPECT_EQ(form->StringGridEntries->Left() + form->StringGridEntries->Width(), cw - 8);
    EXPECT_EQ(form->MemoLog->Left() + form->MemoLog->Width(), cw - 8);
    EXPECT_EQ(form->ButtonOpen->Left() + form->ButtonOpen->Width(), cw - 9);
    EXPECT_EQ(form->EditArchive->Left() + form->EditArchive->Width(), form->ButtonOpen->Left() - 8);
    EXPECT_EQ(form->MemoLog->Top() + form->MemoLog->Height(), ch - 28);
    EXPECT_GT(form->StringGridEntries->Height(), 232);

    form->SetArchive(VEK_SAMPLE_ARCHIVE);
    const fs::path chosen = out / "chosen";
    fs::create_directories(chosen);
    // The browser will start here, so confirming it makes this the last extraction folder, which
    // the second window must find again.
    form->VEKFolderSelectDlg1->SetDefaultDirectory(chosen.string());
    {
        vt::ModalAnswerer answer({vt::Click("BitBtnExtractTo")});
        Click(form->ButtonExtractAll);
        EXPECT_TRUE(answer.Done()) << answer.Error();
    }
    form->Close();  // saves the geometry

    TFormDemoMain next(nullptr);
    next.SetSettingsFile(settings);
    next.RestoreWindowState();
    EXPECT_EQ(next.Width(), form->Width());
    EXPECT_EQ(next.Height(), form->Height());
    EXPECT_EQ(next.LastFolder(), chosen.string());
    // Set to another folder on purpose: when the browser then shows chosen, the value can only
    // have come from the remembered folder.
    next.VEKFolderSelectDlg1->SetDefaultDirectory(out.string());
    next.SetArchive(VEK_SAMPLE_ARCHIVE);
    // This form has a component of its own, so the setting made in SetUp does not apply to it.
    next.VEKUnACE1->SetShowCommentsDlg(false);
    {
        vt::ModalAnswerer answer({vt::Inspect(vt::Click("BitBtnExtractTo"), [&](QWidget*) {
            EXPECT_EQ(next.VEKFolderSelectDlg1->DefaultDirectory(), chosen.string());
        })});
        // The chosen folder already holds the files of the first extraction. Answering through the
        // event keeps the overwrite question from opening as a box for which the answerer has no
        // step.
        next.VEKUnACE1->OnFileExists = [](vcl::TObject*, const std::string&, TFileExistsAction& a) {
            a = faOverwrite;
        };
        Click(next.ButtonExtractAll);
        EXPECT_TRUE(answer.Done()) << answer.Error();
    }
}

}  // namespace
