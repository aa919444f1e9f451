// A scratch folder tree for the folder list and browser tests, and the moves of a
// user on the folder list (mouse clicks on its entries).
//
//   <root>/alpha/one  <root>/alpha/two  <root>/beta  <root>/file.txt
#pragma once

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vcl/FileCtrl.h"

namespace fstest {

struct FolderTree {
    QTemporaryDir dir;
    std::string root;

    FolderTree() : root(dir.path().toStdString()) {
        QDir d(dir.path());
        for (const char* sub : {"alpha/one", "alpha/two", "beta"}) d.mkpath(sub);
        QFile file(dir.filePath("file.txt"));
        file.open(QIODevice::WriteOnly);
        file.write("not a folder\n");
    }
    // A path below the root ("" is the root itself, "/..." stays absolute).
    std::string Path(const std::string& rel) const {
        if (rel.empty()) return root;
        return rel[0] == '/' ? rel : root + "/" + rel;
    }
    // The root's own name, as its entry in the folder list shows it.
    std::string RootName() const { return QDir(dir.path()).dirName().toStdString(); }
    bool Exists(const std::string& rel) const {
        return QDir(QString::fromStdString(Path(rel))).exists();
    }
};

inline QListWidget* View(vcl::TDirectoryListBox* list) {
    return qobject_cast<QListWidget*>(list->Widget());
}

inline std::vector<std::string> EntryTexts(vcl::TDirectoryListBox* list) {
    std::vector<std::string> texts;
    QListWidget* view = View(list);
    for (int i = 0; i < view->count(); ++i) texts.push_back(view->item(i)->text().toStdString());
    return texts;
}

inline std::string Highlighted(vcl::TDirectoryListBox* list) {
    QListWidgetItem* item = View(list)->currentItem();
    return item ? item->text().toStdString() : std::string();
}

// The centre of the entry with that text (the last one when several have it:
// the subfolders come after the opened path).
inline QPoint EntryPoint(vcl::TDirectoryListBox* list, const std::string& text) {
    QListWidget* view = View(list);
    const auto found = view->findItems(QString::fromStdString(text), Qt::MatchExactly);
    EXPECT_FALSE(found.isEmpty()) << "no entry '" << text << "'";
    if (found.isEmpty()) return {};
    view->scrollToItem(found.back());
    return view->visualItemRect(found.back()).center();
}

inline void ClickEntry(vcl::TDirectoryListBox* list, const std::string& text) {
    QTest::mouseClick(View(list)->viewport(), Qt::LeftButton, {}, EntryPoint(list, text));
}

// A double click as the mouse makes it: press, release, the second press
// (which arrives as the double click), release.
inline void DoubleClickEntry(vcl::TDirectoryListBox* list, const std::string& text) {
    const QPoint at = EntryPoint(list, text);
    QWidget* viewport = View(list)->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
}

}  // namespace fstest
