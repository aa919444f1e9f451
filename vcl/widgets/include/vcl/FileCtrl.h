// FileCtrl: the file controls, a list of folders and a list of drives.
//
// TDirectoryListBox shows its current directory as an opened path: the drive
// root, then every folder down to the current one, each one step further
// indented and drawn with an opened folder, and below them the subfolders of
// the current directory (closed folders). A click or the arrow keys
// highlight an entry; a double click opens it (makes it the current
// directory), and so does Enter on an entry other than the current
// directory (Enter on that one goes on to the form: its default button).
// OpenCurrent opens the highlighted entry from code. A linked DirLabel always shows the
// current directory, a linked TDriveComboBox always shows its drive.
//
// TDriveComboBox lists the drives (vcl::DriveRoots: here the mount points of
// the mounted file systems, pseudo file systems left out, "/" first).
// Picking one moves the linked DirList to that drive's root.
//
//   list->SetDirLabel(label);
//   drives->SetDirList(list);
//   list->SetDirectory("/data");       // EInOutError when it is no folder
//   list->Directory();                  // "/data"; a drive root keeps its
//                                       // separator: "/"
//
// .ui: vclClass=TDirectoryListBox on a QListWidget (DirLabel = the name of a
// label of the same form, ItemHeight), vclClass=TDriveComboBox on a
// QComboBox (DirList = the name of a TDirectoryListBox of the same form).
#pragma once

#include <string>
#include <vector>

#include "vcl/Controls.h"
#include "vcl/StdCtrls.h"
#include "vcl/vcl_export.h"

namespace vcl {

class TDriveComboBox;

// The drive a path lies on: the longest of roots that is the path itself or
// a folder above it ("" when none is).
VCL_API std::string DriveOfPath(const std::string& path, const std::vector<std::string>& roots);

class VCL_API TDirectoryListBox : public TCustomListBox {
public:
    explicit TDirectoryListBox(TComponent* owner);
    ~TDirectoryListBox() override;

    // The current directory as a full path, without a trailing separator
    // unless it is a drive root. Starts as the process's current directory.
    std::string Directory() const { return directory_; }
    // Makes a folder the current directory (a relative path counts from the
    // process's current directory): lists its subfolders, updates DirLabel and
    // the linked drive list, fires OnChange. EInOutError when the path names
    // no folder; the list then stays where it was.
    void SetDirectory(const std::string& dir);

    // The label that shows the current directory (not owned), or nullptr.
    TLabel* DirLabel() const { return dirLabel_; }
    void SetDirLabel(TLabel* label);

    // The full path of an entry (EListError when out of range).
    std::string GetItemPath(int index) const;
    // The entry of the current directory.
    int CurrentEntry() const { return currentEntry_; }

    // Makes the highlighted entry the current directory.
    void OpenCurrent();
    // Reads the subfolders of the current directory again from the disk.
    void Update() override;
    // A click of the user (not the highlight that a new listing sets).
    void Click() override;

    // After the current directory changed.
    TNotifyEvent OnChange;
    TNotifyEvent* EventByName(const std::string& name) override;

protected:
    void ReadDesignSettings() override;
    void WidgetBound() override;
    void DoDblClick() override;
    virtual void DoChange();
    void Notification(TComponent* component, TOperation operation) override;

private:
    friend class TDriveComboBox;
    struct Entry {
        std::string path;
        std::string text;
        int level;
        bool opened;
    };
    void ReadDirectoryNames();
    void ShowEntries();
    void UpdateLinks();
    void SetDriveCombo(TDriveComboBox* combo);

    std::string directory_;
    std::vector<Entry> entries_;
    int currentEntry_ = -1;
    TLabel* dirLabel_ = nullptr;
    std::string dirLabelName_;  // from the .ui, until the label is found
    TDriveComboBox* driveCombo_ = nullptr;
    bool showing_ = false;
};

class VCL_API TDriveComboBox : public TCustomComboBox {
public:
    explicit TDriveComboBox(TComponent* owner);
    ~TDriveComboBox() override;

    // The directory list that follows this drive list (not owned), or nullptr.
    TDirectoryListBox* DirList() const { return dirList_; }
    void SetDirList(TDirectoryListBox* list);

    // The root of the shown drive ("/"; "C:\" on Windows).
    std::string Drive() const;
    // Shows that drive and moves DirList to its root (what picking a drive
    // does, also the one the list is on). EInOutError for a drive that is not
    // in the list, or whose root cannot be opened.
    void SetDrive(const std::string& root);

    // Reads the drives again.
    void BuildList();

protected:
    void ReadDesignSettings() override;
    void WidgetBound() override;
    void DoChange() override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    friend class TDirectoryListBox;
    // Shows the drive of path without moving the list.
    void ShowDriveOf(const std::string& path);

    std::vector<std::string> roots_;
    TDirectoryListBox* dirList_ = nullptr;
    std::string dirListName_;  // from the .ui, until the list is found
    bool showing_ = false;
};

}  // namespace vcl
