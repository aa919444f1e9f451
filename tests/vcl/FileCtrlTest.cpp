// The folder list and the drive list on a small stored layout shown
// modelessly (a folder label, the list, the drive list joined to it), driven
// with the mouse and the keyboard.
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>

#include <memory>

#include <gtest/gtest.h>

#include "FolderTree.h"
#include "vcl/FileCtrl.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"
#include "vcl/SysUtils.h"

namespace {

using fstest::FolderTree;

// Shows a form with a label, a folder list and a drive list over a small folder tree on disk, and
// checks that the three stay in step as the directory changes. ShownHost sets the directory and
// then shows the form; the tests work through the members bound in the constructor. They do not
// join the controls themselves but expect the joins to come with the form. DriveOfPath is also
// tested alone with fixed roots, so those cases do not depend on the machine's mounts.
class TFileCtrlDlg : public vcl::TForm {
public:
    explicit TFileCtrlDlg(vcl::TComponent* owner) : TForm(owner, ":/vcltest/FileCtrlDlg.ui") {
        // Binding belongs in the constructor body: the member initialisers, which set the pointers
        // to nullptr, have run by then.
        VCL_BIND(Label1);
        VCL_BIND(DirectoryListBox1);
        VCL_BIND(DriveComboBox1);
    }
    vcl::TLabel* Label1 = nullptr;
    vcl::TDirectoryListBox* DirectoryListBox1 = nullptr;
    vcl::TDriveComboBox* DriveComboBox1 = nullptr;
};

std::unique_ptr<TFileCtrlDlg> ShownHost(const std::string& dir) {
    auto host = std::make_unique<TFileCtrlDlg>(nullptr);
    host->DirectoryListBox1->SetDirectory(dir);
    host->Show();
    return host;
}

TEST(DirectoryList, ShowsTheOpenedPathThenTheSubfolders) {
    FolderTree tree;
    auto host = ShownHost(tree.Path("alpha"));
    vcl::TDirectoryListBox* list = host->DirectoryListBox1;

    // The list shows one line per level of the path, then the subfolders. For a tree at /tmp/x
    // that is /, tmp, x, alpha, one, two, with alpha at index 3 as the current entry. The index is
    // taken before the subfolders are added.
    std::vector<std::string> expected{"/"};
    for (const QString& part : QString::fromStdString(tree.root).split('/', Qt::SkipEmptyParts))
        expected.push_back(part.toStdString());
    expected.push_back("alpha");
    const int current = static_cast<int>(expected.size()) - 1;
    expected.push_back("one");
    expected.push_back("two");  // file.txt is no folder

    EXPECT_EQ(fstest::EntryTexts(list), expected);
    EXPECT_EQ(list->CurrentEntry(), current);
    EXPECT_EQ(list->ItemIndex(), current);
    EXPECT_EQ(list->GetItemPath(0), "/");
    // The line shows the bare folder name, but its path is the full one.
    EXPECT_EQ(list->GetItemPath(current + 1), tree.Path("alpha/one"));
    EXPECT_EQ(host->Label1->Caption(), tree.Path("alpha"));
    EXPECT_EQ(host->DriveComboBox1->Drive(), vcl::DriveOfPath(tree.root, vcl::DriveRoots()));
}

TEST(DirectoryList, SetDirectoryTakesFoldersAndRefusesTheRest) {
    FolderTree tree;
    const std::string cwd = vcl::GetCurrentDir();
    // The current directory belongs to the whole process, so the old one is kept and put back at
    // the end.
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
    auto host = ShownHost(tree.Path("beta"));
    vcl::TDirectoryListBox* list = host->DirectoryListBox1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        const std::string given = c.relative ? std::string(c.given) : tree.Path(c.given);
        // Starting each case from beta shows that a refused path leaves the list where it was, and
        // that an accepted one really moved it.
        list->SetDirectory(tree.Path("beta"));
        if (c.expected) {
            list->SetDirectory(given);
            EXPECT_EQ(list->Directory(), tree.Path(c.expected));
            EXPECT_EQ(host->Label1->Caption(), tree.Path(c.expected));
        } else {
            EXPECT_THROW(list->SetDirectory(given), vcl::EInOutError);
            EXPECT_EQ(list->Directory(), tree.Path("beta"));
        }
    }
    vcl::SetCurrentDir(cwd);
}

TEST(DirectoryList, ForgetsALabelThatGoes) {
    FolderTree tree;
    auto host = ShownHost(tree.root);
    // The label is deleted behind the list's back. The list must have dropped its pointer, or the
    // next SetDirectory would write its caption into freed memory.
    delete host->Label1;
    host->Label1 = nullptr;
    EXPECT_EQ(host->DirectoryListBox1->DirLabel(), nullptr);
    host->DirectoryListBox1->SetDirectory(tree.Path("beta"));
    EXPECT_EQ(host->DirectoryListBox1->Directory(), tree.Path("beta"));
}

TEST(DriveList, DriveOfAPathIsTheDeepestRootAboveIt) {
    // /home/me/usb/x lies below three of the roots and the longest wins. A root matches whole path
    // parts, so /homework belongs to / and not to /home. A relative path lies below no root and
    // gives an empty string.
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
    EXPECT_EQ(vcl::DriveOfPath("relative", roots), "");
}

TEST(DriveList, ListsTheDrivesAndFollowsTheFolderList) {
    FolderTree tree;
    auto host = ShownHost(tree.root);
    vcl::TDriveComboBox* drives = host->DriveComboBox1;
    const std::vector<std::string> roots = vcl::DriveRoots();
    ASSERT_FALSE(roots.empty());
    EXPECT_EQ(roots.front(), "/");
    EXPECT_EQ(drives->Items()->ToVector(), roots);
    EXPECT_EQ(drives->DirList(), host->DirectoryListBox1);
    EXPECT_EQ(drives->Drive(), vcl::DriveOfPath(tree.root, roots));

    // Picking a drive in the drop-down list moves the folder list to its root,
    // also when the list is on that drive already.
    auto* combo = qobject_cast<QComboBox*>(drives->Widget());
    ASSERT_NE(combo, nullptr);
    QTest::mouseClick(combo, Qt::LeftButton);
    QAbstractItemView* popup = combo->view();
    ASSERT_TRUE(popup->isVisible());
    // Home selects the first line, which is / because the items equal DriveRoots and its first
    // root was checked above.
    QTest::keyClick(popup, Qt::Key_Home);
    QTest::keyClick(popup, Qt::Key_Return);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(host->DirectoryListBox1->Directory(), "/");
    EXPECT_EQ(host->Label1->Caption(), "/");
    EXPECT_EQ(drives->Drive(), "/");
    EXPECT_THROW(drives->SetDrive("/no/such/drive"), vcl::EInOutError);
}

}  // namespace
