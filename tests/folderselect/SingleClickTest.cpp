// The browser's folder list with and without SingleClickOpen, on the
// browser's stored layout shown modelessly, driven with the mouse (the
// controls alone are tested in tests/vcl).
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

// Makes a fresh browser for each case, so no selection carries over, and gives the caller
// ownership. It uses Show rather than a modal run because control has to come back to the test,
// which then sends the mouse events itself.
std::unique_ptr<TVEKFSDlg> ShownBrowser(const std::string& dir, bool singleClick) {
    auto browser = std::make_unique<TVEKFSDlg>(nullptr);
    browser->SingleClickOpen = singleClick;
    browser->DirectoryListBoxFolderSelected->SetDirectory(dir);
    browser->Show();
    return browser;
}

TEST(DirectoryList, ClickHighlightsOrOpensDoubleClickOpens) {
    FolderTree tree;
    enum Gesture { Click, DoubleClick };
    const std::string up = tree.RootName();
    // start and directory are paths below the tree's root, while entry and highlighted are row
    // texts. Those two are std::string because the root's row text, up, is known only at run time.
    // Example: from "alpha/one", a double click on up leads to directory "", the root, with up
    // highlighted.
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
        // Where a click only highlights, directory equals start: from "alpha", a click on up moves
        // the highlight to up, but the list and the label must both stay at alpha.
        EXPECT_EQ(list->Directory(), tree.Path(c.directory));
        EXPECT_EQ(fstest::Highlighted(list), c.highlighted);
        EXPECT_EQ(browser->Label1->Caption(), tree.Path(c.directory));
    }
}

}  // namespace
