// FileCtrl: the folder list and the drive list. What a path looks like and
// which drives exist is asked of SysUtils (Paths.cpp); this file only walks
// and shows.
#include "vcl/FileCtrl.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cerrno>

#include "vcl/SysUtils.h"

namespace vcl {

namespace {

// Item data: how far an entry is indented (one step a folder level).
constexpr int kLevelRole = Qt::UserRole + 1;
// Pixels for each level: an entry at level 3 starts 24 pixels in from the left.
constexpr int kIndent = 8;

// Draws an entry indented by its level; every entry is ItemHeight high.
class DirectoryItemDelegate : public QStyledItemDelegate {
public:
    DirectoryItemDelegate(const TDirectoryListBox* list, QObject* parent)
        : QStyledItemDelegate(parent), list_(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem indented(option);
        // Only the left edge moves, so a deeper entry gets a narrower rectangle and still ends at
        // the same right edge. The change is made on a copy because the option is const.
        indented.rect.setLeft(option.rect.left() + Indent(index));
        QStyledItemDelegate::paint(painter, indented, index);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.rwidth() += Indent(index);
        // An ItemHeight of zero or less leaves the height that the style worked out.
        if (list_->ItemHeight() > 0) size.setHeight(list_->ItemHeight());
        return size;
    }

private:
    // An item without level data yields an invalid QVariant, whose toInt() is 0, so it is drawn
    // without an indent.
    static int Indent(const QModelIndex& index) { return index.data(kLevelRole).toInt() * kIndent; }
    const TDirectoryListBox* list_;
};

// Enter on the list opens the highlighted entry, unless it is the current
// directory already.
class EnterOpens : public QObject {
public:
    // The view is passed as the parent, so the filter is deleted with the view, and eventFilter
    // can compare the watched object with parent().
    EnterOpens(QWidget* view, TDirectoryListBox* list) : QObject(view), list_(list) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != parent() || event->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        const int i = list_->ItemIndex();
        // Returning false lets the key go on to its ordinary handling. That covers an empty
        // selection and the entry that is open already.
        if (i < 0 || i == list_->CurrentEntry()) return false;
        CallFromEventLoop([this] { list_->OpenCurrent(); });
        return true;
    }

private:
    TDirectoryListBox* list_;
};

// The length is tested first, so a string shorter than the prefix is simply no match.
bool StartsWith(const std::string& s, const std::string& prefix) {
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

// Gives nullptr without an owner, for an empty name and when the owner has no such component. The
// callers pass the result to dynamic_cast, which turns nullptr or a component of another class
// into nullptr, so a wrong name in the layout just leaves the link unset.
TComponent* FindSibling(const TComponent* self, const std::string& name) {
    return self->Owner() && !name.empty() ? self->Owner()->FindComponent(name) : nullptr;
}

}  // namespace

// The longest root that holds the path wins: with the roots / and /mnt/usb, the path /mnt/usb/a
// lies in both and gives /mnt/usb. The delimiter is added before comparing so that /mnt/usb2 does
// not count as inside /mnt/usb. The result is empty when no root fits.
std::string DriveOfPath(const std::string& path, const std::vector<std::string>& roots) {
    std::string best;
    for (const std::string& root : roots) {
        bool inside = path == root || StartsWith(path, IncludeTrailingPathDelimiter(root));
        if (inside && root.size() > best.size()) best = root;
    }
    return best;
}

// ---------------------------------------------------------------------------
// TDirectoryListBox

TDirectoryListBox::TDirectoryListBox(TComponent* owner) : TCustomListBox(owner) {
    SetItemHeight(16);
    // Assigned directly and not through SetDirectory, so construction calls neither UpdateLinks
    // nor DoChange. The entries read here wait in entries_ until WidgetBound shows them.
    directory_ = ExcludeTrailingPathDelimiter(ExpandFileName(GetCurrentDir()));
    ReadDirectoryNames();
}

TDirectoryListBox::~TDirectoryListBox() {
    // The combo box holds a plain pointer back to this list and would otherwise go on using it
    // after the list is gone.
    if (driveCombo_) driveCombo_->dirList_ = nullptr;
}

// All checks come before the first assignment, so a path that fails leaves directory, entries and
// links as they were. An empty path and the current directory are ignored without an OnChange.
void TDirectoryListBox::SetDirectory(const std::string& dir) {
    if (dir.empty()) return;
    std::string full = ExcludeTrailingPathDelimiter(ExpandFileName(dir));
    // The error code tells the two failures apart: ENOTDIR when the path names a file, ENOENT when
    // nothing is there.
    if (!DirectoryExists(full))
        throw EInOutError("Path not found", FileExists(full) ? ENOTDIR : ENOENT);
    if (full == directory_) return;
    directory_ = full;
    // Order matters: ShowEntries displays what ReadDirectoryNames collected, and DoChange comes
    // last so that an OnChange handler finds list, label and drive combo already at the new
    // directory.
    ReadDirectoryNames();
    ShowEntries();
    UpdateLinks();
    DoChange();
}

// Passing nullptr detaches the label. The stored design name is cleared in either case, so
// UpdateLinks does not look up the old label again.
void TDirectoryListBox::SetDirLabel(TLabel* label) {
    if (dirLabel_) dirLabel_->RemoveFreeNotification(this);
    dirLabel_ = label;
    dirLabelName_.clear();
    if (dirLabel_) dirLabel_->FreeNotification(this);
    UpdateLinks();
}

std::string TDirectoryListBox::GetItemPath(int index) const {
    if (index < 0 || index >= static_cast<int>(entries_.size()))
        throw EListError("List index out of bounds (" + IntToStr(index) + ")");
    return entries_[index].path;
}

void TDirectoryListBox::OpenCurrent() {
    int i = ItemIndex();
    // The argument is a reference into entries_, which SetDirectory clears and refills. This works
    // because SetDirectory makes its own full path first and does not touch the argument after the
    // rebuild; keep it that way.
    if (i >= 0 && i < static_cast<int>(entries_.size())) SetDirectory(entries_[i].path);
}

// Reads the folder again even though directory_ is unchanged, so subfolders made or removed since
// then show up. OnChange does not fire.
void TDirectoryListBox::Update() {
    ReadDirectoryNames();
    ShowEntries();
    TCustomListBox::Update();
}

void TDirectoryListBox::Click() {
    // ShowEntries selects the current entry itself; while showing_ is set, a click that comes from
    // that selection is dropped.
    if (!showing_) TCustomListBox::Click();
}

TNotifyEvent* TDirectoryListBox::EventByName(const std::string& name) {
    if (name == "OnChange") return &OnChange;
    return TCustomListBox::EventByName(name);
}

void TDirectoryListBox::ReadDesignSettings() {
    TCustomListBox::ReadDesignSettings();
    // Only the name is kept here, since the label may not have been created yet. UpdateLinks looks
    // it up later.
    if (HasDesignProperty("DirLabel")) dirLabelName_ = DesignString("DirLabel");
}

void TDirectoryListBox::WidgetBound() {
    TCustomListBox::WidgetBound();
    if (auto* view = qobject_cast<QListWidget*>(Widget())) {
        // Delegate and filter are both children of the view and go with it; neither needs deleting
        // here.
        view->setItemDelegate(new DirectoryItemDelegate(this, view));
        view->setUniformItemSizes(true);
        view->installEventFilter(new EnterOpens(view, this));
    }
    ShowEntries();
    UpdateLinks();
}

void TDirectoryListBox::DoDblClick() {
    // The inherited handling runs first, while the entries still are those the user double-clicked
    // in; OpenCurrent may replace them.
    TCustomListBox::DoDblClick();
    OpenCurrent();
}

void TDirectoryListBox::DoChange() {
    if (OnChange) OnChange(this);
}

void TDirectoryListBox::Notification(TComponent* component, TOperation operation) {
    TCustomListBox::Notification(component, operation);
    if (operation != opRemove) return;
    // Both links are plain pointers, so they must be cleared when their component is removed. The
    // FreeNotification calls made when linking ask for this message.
    if (component == dirLabel_) dirLabel_ = nullptr;
    if (component == driveCombo_) driveCombo_ = nullptr;
}

// The root, the folders down to the current directory, then its subfolders.
void TDirectoryListBox::ReadDirectoryNames() {
    entries_.clear();
    std::string root = IncludeTrailingPathDelimiter(ExtractFileDrive(directory_));
    entries_.push_back({root, root, 0, true});
    std::string path = root;
    std::string rest =
        StartsWith(directory_, root) ? directory_.substr(root.size()) : std::string();
    int level = 0;
    std::size_t pos = 0;
    // With the root / and the directory /usr/share, rest is usr/share. The loop adds /usr at level
    // 1 and /usr/share at level 2, currentEntry_ becomes 2, and the subfolders follow at level 3.
    while (pos < rest.size()) {
        std::size_t end = rest.find(PathDelim(), pos);
        // The last name has no delimiter after it, so it ends with the string; pos then steps past
        // the end and the loop stops.
        if (end == std::string::npos) end = rest.size();
        // Two delimiters in a row give an empty piece, which adds neither an entry nor a level.
        if (end > pos) {
            std::string name = rest.substr(pos, end - pos);
            path = IncludeTrailingPathDelimiter(path) + name;
            entries_.push_back({path, name, ++level, true});
        }
        pos = end + 1;
    }
    // Must be taken before the subfolders are appended: at this point the last entry is the
    // current directory itself, or the root when there is nothing below it.
    currentEntry_ = static_cast<int>(entries_.size()) - 1;
    std::string base = IncludeTrailingPathDelimiter(directory_);
    for (const std::string& name : ListSubdirectories(directory_))
        entries_.push_back({base + name, name, level + 1, false});
}

void TDirectoryListBox::ShowEntries() {
    auto* view = qobject_cast<QListWidget*>(Widget());
    // Before a widget is bound there is nothing to fill; entries_ keeps the data and WidgetBound
    // calls this again.
    if (!view) return;
    showing_ = true;
    TStrings* items = Items();
    items->BeginUpdate();
    items->Clear();
    for (const Entry& e : entries_) items->Add(e.text);
    items->EndUpdate();
    const QIcon opened = view->style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = view->style()->standardIcon(QStyle::SP_DirClosedIcon);
    // Row i of the view belongs to entries_[i]. GetItemPath and OpenCurrent rely on the same
    // order, so the list must not be sorted or filtered on its own.
    for (int i = 0; i < view->count() && i < static_cast<int>(entries_.size()); ++i) {
        QListWidgetItem* item = view->item(i);
        item->setData(kLevelRole, entries_[i].level);
        item->setIcon(entries_[i].opened ? opened : closed);
    }
    SetItemIndex(currentEntry_);
    showing_ = false;
}

void TDirectoryListBox::UpdateLinks() {
    // The label named in the layout is looked up late, whenever the links are refreshed, until it
    // is found. SetDirLabel then sets dirLabel_ and clears the name, which ends the recursion
    // after one step.
    if (!dirLabel_ && !dirLabelName_.empty()) {
        if (auto* label = dynamic_cast<TLabel*>(FindSibling(this, dirLabelName_))) {
            SetDirLabel(label);  // which comes back here
            return;
        }
    }
    if (dirLabel_) {
        std::string text = directory_;
        // The path is shortened only for a label of fixed width; a label with AutoSize gets the
        // full text. Eliding in the middle keeps the start of the path and the innermost folder
        // readable.
        if (QWidget* w = dirLabel_->Widget();
            w && !dirLabel_->AutoSize() && dirLabel_->Width() > 0) {
            QFontMetrics metrics(w->font());
            text =
                metrics
                    .elidedText(QString::fromStdString(text), Qt::ElideMiddle, dirLabel_->Width())
                    .toStdString();
        }
        dirLabel_->SetCaption(text);
    }
    if (driveCombo_) driveCombo_->ShowDriveOf(directory_);
}

// This is the list's half of the link. SetDirList calls it with the combo box to connect and with
// nullptr to let go, so that both sides point at each other.
void TDirectoryListBox::SetDriveCombo(TDriveComboBox* combo) {
    if (driveCombo_) driveCombo_->RemoveFreeNotification(this);
    driveCombo_ = combo;
    if (driveCombo_) driveCombo_->FreeNotification(this);
}

// ---------------------------------------------------------------------------
// TDriveComboBox

TDriveComboBox::TDriveComboBox(TComponent* owner) : TCustomComboBox(owner) {
    roots_ = DriveRoots();
}

TDriveComboBox::~TDriveComboBox() {
    if (dirList_) dirList_->driveCombo_ = nullptr;
}

void TDriveComboBox::SetDirList(TDirectoryListBox* list) {
    // The old list is released on both sides before the new one is taken, so it no longer reports
    // its directory to this combo box.
    if (dirList_) {
        dirList_->SetDriveCombo(nullptr);
        dirList_->RemoveFreeNotification(this);
    }
    dirList_ = list;
    dirListName_.clear();
    if (dirList_) {
        dirList_->FreeNotification(this);
        dirList_->SetDriveCombo(this);
        ShowDriveOf(dirList_->Directory());
    }
}

std::string TDriveComboBox::Drive() const {
    int i = ItemIndex();
    // Item positions match roots_ one to one because BuildList adds the roots in order. No
    // selection gives an empty string.
    return i >= 0 && i < static_cast<int>(roots_.size()) ? roots_[i] : std::string();
}

// Takes a root exactly as it stands in roots_, not just some path on that drive; anything else
// throws before the selection changes.
void TDriveComboBox::SetDrive(const std::string& root) {
    auto it = std::find(roots_.begin(), roots_.end(), root);
    if (it == roots_.end()) throw EInOutError("Path not found", ENOENT);
    showing_ = true;
    SetItemIndex(static_cast<int>(it - roots_.begin()));
    showing_ = false;
    if (dirList_ && dirList_->Directory() != root) {
        try {
            dirList_->SetDirectory(root);
        } catch (...) {
            // The selection has already moved to the new drive. If the list cannot follow, it is
            // put back to the drive the list still shows, and the caller gets the exception.
            ShowDriveOf(dirList_->Directory());
            throw;
        }
    }
}

void TDriveComboBox::BuildList() {
    roots_ = DriveRoots();
    showing_ = true;
    TStrings* items = Items();
    items->BeginUpdate();
    items->Clear();
    for (const std::string& root : roots_) items->Add(root);
    items->EndUpdate();
    showing_ = false;
    // Refilling loses the selection, so it is derived again from the directory of the linked list.
    if (dirList_) ShowDriveOf(dirList_->Directory());
}

void TDriveComboBox::ReadDesignSettings() {
    TCustomComboBox::ReadDesignSettings();
    if (HasDesignProperty("DirList")) dirListName_ = DesignString("DirList");
}

void TDriveComboBox::WidgetBound() {
    TCustomComboBox::WidgetBound();
    SetStyle(csDropDownList);
    BuildList();
    // The list may be created after this combo box, and then the lookup finds nothing. The name is
    // kept and DoChange tries again.
    if (!dirList_ && !dirListName_.empty())
        if (auto* list = dynamic_cast<TDirectoryListBox*>(FindSibling(this, dirListName_)))
            SetDirList(list);
}

// The user picked a drive.
void TDriveComboBox::DoChange() {
    // Selections made by the code itself set showing_ and must not be taken for the user's choice,
    // or they would send the list to the root of its drive.
    if (showing_) return;
    if (!dirList_ && !dirListName_.empty())
        if (auto* list = dynamic_cast<TDirectoryListBox*>(FindSibling(this, dirListName_)))
            SetDirList(list);
    std::string root = Drive();
    if (!root.empty()) SetDrive(root);
    // Runs after the list has moved. If SetDrive throws, it is not reached.
    TCustomComboBox::DoChange();
}

void TDriveComboBox::Notification(TComponent* component, TOperation operation) {
    TCustomComboBox::Notification(component, operation);
    if (operation == opRemove && component == dirList_) dirList_ = nullptr;
}

void TDriveComboBox::ShowDriveOf(const std::string& path) {
    std::string root = DriveOfPath(path, roots_);
    auto it = std::find(roots_.begin(), roots_.end(), root);
    showing_ = true;
    // A path outside the known roots clears the selection with -1.
    SetItemIndex(it == roots_.end() ? -1 : static_cast<int>(it - roots_.begin()));
    showing_ = false;
}

namespace {

// The form loader makes these of vclClass=TDirectoryListBox / TDriveComboBox.
const bool registered = [] {
    // Runs during static initialisation. The registry is a local static of a function in
    // FormLoader.cpp, built on its first use, so the order in which the source files are
    // initialised does not matter.
    RegisterControlClass("TDirectoryListBox",
                         [](TComponent* o) -> TControl* { return new TDirectoryListBox(o); });
    RegisterControlClass("TDriveComboBox",
                         [](TComponent* o) -> TControl* { return new TDriveComboBox(o); });
    return true;
}();

}  // namespace

}  // namespace vcl
