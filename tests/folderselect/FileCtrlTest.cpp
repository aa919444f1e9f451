// The folder list and the drive list, on the browser's stored layout shown
// modelessly, driven with the mouse.
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>

#include <memory>

#include <gtest/gtest.h>

#include "FolderTree.h"
#include "folderselect/VEKFSDlg.h"
#include "vcl/SysUtils.h"

namespace {

using fstest::FolderTree;

// Checks, on a browser form that is shown but not run modally, that the folder list, its path
// label and the drive list stay in step. Where a test needs folders it builds a FolderTree, opens
// the list there with ShownBrowser, acts through SetDirectory, SetDrive or simulated clicks and
// keys, and reads back the directory, the highlighted entry, the label and the drive. ShownBrowser
// sets the click mode and the directory before Show, so the form appears with the requested folder
// open. The form has no owner component; the returned pointer alone keeps it alive.
std::unique_ptr<TVEKFSDlg> ShownBrowser(const std::string& dir, bool singleClick) {
    auto browser = std::make_unique<TVEKFSDlg>(nullptr);
    browser->SingleClickOpen = singleClick;
    browser->DirectoryListBoxFolderSelected->SetDirectory(dir);
    browser->Show();
    return browser;
}

TEST(DirectoryList, ShowsTheOpenedPathThenTheSubfolders) {
    FolderTree tree;
    auto browser = ShownBrowser(tree.Path("alpha"), false);
    vcl::TDirectoryListBox* list = browser->DirectoryListBoxFolderSelected;

    // The entries down to the opened folder are its path, one part each: a tree at /tmp/t opened
    // at alpha gives "/", "tmp", "t", "alpha", so current is 3. The leading slash would yield an
    // empty first part, hence SkipEmptyParts.
    std::vector<std::string> expected{"/"};
    for (const QString& part : QString::fromStdString(tree.root).split('/', Qt::SkipEmptyParts))
        expected.push_back(part.toStdString());
    expected.push_back("alpha");
    // Taken before the subfolders are added, while the opened folder is still the last entry.
    const int current = static_cast<int>(expected.size()) - 1;
    expected.push_back("one");
    expected.push_back("two");  // file.txt is no folder

    EXPECT_EQ(fstest::EntryTexts(list), expected);
    EXPECT_EQ(list->CurrentEntry(), current);
    EXPECT_EQ(list->ItemIndex(), current);
    EXPECT_EQ(list->GetItemPath(0), "/");
    EXPECT_EQ(list->GetItemPath(current + 1), tree.Path("alpha/one"));
    EXPECT_EQ(browser->Label1->Caption(), tree.Path("alpha"));
    // The tree may lie on a mounted drive other than "/", so the expected drive is worked out from
    // its path.
    EXPECT_EQ(browser->DriveComboBox1->Drive(), vcl::DriveOfPath(tree.root, vcl::DriveRoots()));
}

TEST(DirectoryList, SetDirectoryTakesFoldersAndRefusesTheRest) {
    FolderTree tree;
    const std::string cwd = vcl::GetCurrentDir();
    ASSERT_TRUE(vcl::SetCurrentDir(tree.root));  // for the relative path
    struct Case {
        const char* given;
        bool relative;         // to the current directory, else below the tree
        const char* expected;  // nullptr: refused, the list stays
    } cases[] = {
        {"alpha/", false, "alpha"},       {"alpha/one/../two", false, "alpha/two"},
        {"alpha/one", true, "alpha/one"}, {"/", false, "/"},
        {"missing", false, nullptr},      {"file.txt", false, nullptr},
    };
    auto browser = ShownBrowser(tree.Path("beta"), false);
    vcl::TDirectoryListBox* list = browser->DirectoryListBoxFolderSelected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        const std::string given = c.relative ? std::string(c.given) : tree.Path(c.given);
        // Starting each case from beta gives a refused path a known directory to leave unchanged,
        // whatever the case before it opened.
        list->SetDirectory(tree.Path("beta"));
        if (c.expected) {
            list->SetDirectory(given);
            EXPECT_EQ(list->Directory(), tree.Path(c.expected));
            EXPECT_EQ(browser->Label1->Caption(), tree.Path(c.expected));
        } else {
            // A missing folder and a plain file are both refused by exception, and the list must
            // keep beta.
            EXPECT_THROW(list->SetDirectory(given), vcl::EInOutError);
            EXPECT_EQ(list->Directory(), tree.Path("beta"));
        }
    }
    // The current directory belongs to the whole process, so it is put back for the tests that
    // follow.
    vcl::SetCurrentDir(cwd);
}

TEST(DirectoryList, ClickHighlightsOrOpensDoubleClickOpens) {
    FolderTree tree;
    enum Gesture { Click, DoubleClick };
    // The tree's own root folder, which the list shows as an entry above alpha.
    const std::string up = tree.RootName();
    struct Case {
        const char* name;
        bool singleClickOpen;
        Gesture gesture;
        const char* start;
        std::string entry;
        const char* directory;    // afterwards, below the tree
        std::string highlighted;  // afterwards
    } cases[] = {
        {"click opens a subfolder", true, Click, "", "alpha", "alpha", "alpha"},
        {"click opens a folder above", true, Click, "alpha/one", "alpha", "alpha", "alpha"},
        {"click only highlights", false, Click, "", "alpha", "", "alpha"},
        {"click only highlights above", false, Click, "alpha", up, "alpha", up},
        {"double click opens a subfolder", false, DoubleClick, "alpha", "two", "alpha/two", "two"},
        {"double click opens a folder above", false, DoubleClick, "alpha/one", up, "", up},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto browser = ShownBrowser(tree.Path(c.start), c.singleClickOpen);
        vcl::TDirectoryListBox* list = browser->DirectoryListBoxFolderSelected;
        if (c.gesture == Click) fstest::ClickEntry(list, c.entry);
        else fstest::DoubleClickEntry(list, c.entry);
        // Directory and highlight are checked apart because a plain click may move only the
        // second: from alpha, clicking the root's entry with single click off leaves the directory
        // at alpha and highlights the root. The label follows the directory.
        EXPECT_EQ(list->Directory(), tree.Path(c.directory));
        EXPECT_EQ(fstest::Highlighted(list), c.highlighted);
        EXPECT_EQ(browser->Label1->Caption(), tree.Path(c.directory));
    }
}

TEST(DirectoryList, ForgetsALabelThatGoes) {
    FolderTree tree;
    auto browser = ShownBrowser(tree.root, false);
    delete browser->Label1;
    browser->Label1 = nullptr;
    EXPECT_EQ(browser->DirectoryListBoxFolderSelected->DirLabel(), nullptr);
    // With the label gone, changing the folder must still work without a caption to update.
    browser->DirectoryListBoxFolderSelected->SetDirectory(tree.Path("beta"));
    EXPECT_EQ(browser->DirectoryListBoxFolderSelected->Directory(), tree.Path("beta"));
}

TEST(DriveList, DriveOfAPathIsTheDeepestRootAboveIt) {
    // Nested roots make the depth matter: /home/me/usb/x lies below three of them and belongs to
    // the deepest. /homework and /media/cdrom merely begin with the letters of a root, so they
    // fall back to "/".
    const std::vector<std::string> roots{"/", "/home", "/home/me/usb", "/media/cd"};
    struct Case {
        const char* path;
        const char* drive;
    } cases[] = {
        {"/", "/"},
        {"/etc", "/"},
        {"/home", "/home"},
        {"/home/me", "/home"},
        {"/home/me/usb/x", "/home/me/usb"},
        {"/homework", "/"},
        {"/media/cdrom", "/"},
    };
    for (const Case& c : cases) EXPECT_EQ(vcl::DriveOfPath(c.path, roots), c.drive) << c.path;
    // A relative path lies below no root, which gives an empty string rather than "/".
    EXPECT_EQ(vcl::DriveOfPath("relative", roots), "");
}

TEST(DriveList, ListsTheDrivesAndFollowsTheFolderList) {
    FolderTree tree;
    auto browser = ShownBrowser(tree.root, false);
    vcl::TDriveComboBox* drives = browser->DriveComboBox1;
    const std::vector<std::string> roots = vcl::DriveRoots();
    // Calling front() on an empty vector is undefined, so the test stops here without drives.
    ASSERT_FALSE(roots.empty());
    EXPECT_EQ(roots.front(), "/");
    EXPECT_EQ(drives->Items()->ToVector(), roots);
    EXPECT_EQ(drives->DirList(), browser->DirectoryListBoxFolderSelected);
    EXPECT_EQ(drives->Drive(), vcl::DriveOfPath(tree.root, roots));

    // Picking a drive in the drop-down list moves the folder list to its root,
    // also when the list is on that drive already.
    auto* combo = qobject_cast<QComboBox*>(drives->Widget());
    ASSERT_NE(combo, nullptr);
    QTest::mouseClick(combo, Qt::LeftButton);
    QAbstractItemView* popup = combo->view();
    ASSERT_TRUE(popup->isVisible());
    // Home goes to the first entry, which is "/" as checked above, and Return picks it. Where "/"
    // is already the current drive the choice changes nothing in the combo box, yet the folder
    // list must still leave the tree for the root.
    QTest::keyClick(popup, Qt::Key_Home);
    QTest::keyClick(popup, Qt::Key_Return);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(browser->DirectoryListBoxFolderSelected->Directory(), "/");
    EXPECT_EQ(browser->Label1->Caption(), "/");
    EXPECT_EQ(drives->Drive(), "/");
    EXPECT_THROW(drives->SetDrive("/no/such/drive"), vcl::EInOutError);
}

}  // namespace
