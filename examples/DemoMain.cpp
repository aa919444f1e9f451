// DemoMain: the main window's handlers and the component's event log.
#include "DemoMain.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QTableWidget>
#include <QUrl>

#include <algorithm>
#include <cstring>
#include <set>

#include "archive/VEKUnAPa.h"
#include "archive/VEKUnAPr.h"
#include "unace.h"
#include "vcl/Dialogs.h"
#include "vcl/SysUtils.h"

namespace {

// The three keys live together in the one INI store that Settings() opens. Under a renamed key,
// values saved earlier are no longer found: the recent list comes back empty, the window keeps its
// designed position and the folder browser gets no start folder.
constexpr const char* kRecentKey = "recentArchives";
constexpr const char* kGeometryKey = "windowGeometry";
constexpr const char* kFolderKey = "lastFolder";

// Counts the message boxes that come up while it lives (a box has the
// label "Message"), so that a run the component already explained gets no
// second box from the window.
class TMessageBoxCount : public QObject {
public:
    // Installed on the application object, the filter sees the events of every widget, so a box
    // counts whoever its parent is. An instance therefore has to exist before the run it watches
    // starts.
    TMessageBoxCount() { qApp->installEventFilter(this); }
    ~TMessageBoxCount() override { qApp->removeEventFilter(this); }
    int Count() const { return count_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            // Child widgets get Show events of their own, so only top-level windows are looked at;
            // otherwise one box could count more than once. The label is searched for at any depth
            // below the window.
            auto* w = qobject_cast<QWidget*>(watched);
            if (w && w->isWindow() && w->findChild<QWidget*>("Message")) ++count_;
        }
        // Returning false lets the event go on to its receiver, so counting never changes how a
        // box behaves.
        return false;
    }

private:
    int count_ = 0;
};

// The local file a drag carries, "" when it carries none.
std::string DroppedFile(const QMimeData* data) {
    if (!data || !data->hasUrls()) return {};
    // The first local file wins: a drag with a web link followed by two files yields the first of
    // the two files, and the second is ignored.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) return url.toLocalFile().toStdString();
    return {};
}

}  // namespace

// Takes a file dropped anywhere on the window as the archive to open.
class TFormDemoMain::TDropFilter : public QObject {
public:
    // The form's widget is the QObject parent, so Qt deletes the filter together with the widget;
    // form_ is only a back pointer.
    explicit TDropFilter(TFormDemoMain* form) : QObject(form->Widget()), form_(form) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The filter is installed in the constructor before the status bar exists, and Layout()
        // uses the status bar, hence the null check. The viewports of the grid and the log share
        // this filter and are resized by Layout() itself, so only the window's own resize may
        // start a layout.
        if (event->type() == QEvent::Resize && watched == form_->Widget() && form_->statusBar_) {
            form_->Layout();
            return false;
        }
        // Nothing is opened while a run is in progress.
        if (form_->running_ && (event->type() == QEvent::DragEnter ||
                                event->type() == QEvent::DragMove || event->type() == QEvent::Drop))
            return false;
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            // QDragEnterEvent and QDragMoveEvent both derive from QDropEvent, so the one cast
            // serves both types. Qt sends a drop only to a widget that has accepted the drag, so
            // these events must be accepted for the Drop branch below to be reached.
            auto* drag = static_cast<QDropEvent*>(event);
            if (DroppedFile(drag->mimeData()).empty()) return false;
            drag->acceptProposedAction();
            return true;
        }
        if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            const std::string file = DroppedFile(drop->mimeData());
            if (file.empty()) return false;
            drop->acceptProposedAction();
            // The listing runs inside the drop event, including any message box that ListArchive()
            // shows for an unreadable file.
            form_->OpenArchive(file);
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TFormDemoMain* form_;
};

// Both the number and the text go to the log for every code, success included; OutcomeText is the
// variant that shortens a good run to "OK".
std::string ResultText(std::int32_t code) {
    return std::to_string(code) + " (" + ACEErrorString(code) + ")";
}

std::string OutcomeText(std::int32_t code) {
    // Reaching the end of the archive is the one code that means success for a whole run; ACE_OK,
    // the success code of single library calls, gets its text and number here like any other code.
    if (code == ACE_END_ARCHIVE) return "OK";
    return std::string(ACEErrorString(code)) + " (" + std::to_string(code) + ")";
}

TFormDemoMain::TFormDemoMain(vcl::TComponent* owner) : TForm(owner, ":/VEKDemo/DemoMain.ui") {
    // The control pointers start as nullptr in the header, so the binding has to come before
    // everything below that uses them.
    VCL_BIND(LabelArchive);
    VCL_BIND(EditArchive);
    VCL_BIND(ButtonOpen);
    VCL_BIND(ButtonList);
    VCL_BIND(ButtonTest);
    VCL_BIND(ButtonExtractAll);
    VCL_BIND(ButtonExtractSelected);
    VCL_BIND(ButtonRecent);
    VCL_BIND(StringGridEntries);
    VCL_BIND(LabelLog);
    VCL_BIND(MemoLog);
    VCL_PUBLISH(ButtonOpenClick);
    VCL_PUBLISH(ButtonListClick);
    VCL_PUBLISH(ButtonTestClick);
    VCL_PUBLISH(ButtonExtractAllClick);
    VCL_PUBLISH(ButtonExtractSelectedClick);

    // Room for the names; the numbers need less.
    StringGridEntries->SetColWidths(0, 200);
    for (int col = 1; col <= 4; ++col) StringGridEntries->SetColWidths(col, 80);
    // Whole rows, several at a time, for Extract Selected.
    if (auto* table = dynamic_cast<QTableWidget*>(StringGridEntries->Widget())) {
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }

    // The form is the component's owner and frees it, which is why the destructor has nothing to
    // delete.
    VEKUnACE1 = new TVEKUnACE(this);
    VEKUnACE1->SetName("VEKUnACE1");
    // Listing fills this grid, and ExtractRows later reads the entry names back from its column 0,
    // so the grid is the source of the selection as well as a display.
    VEKUnACE1->SetDisplayGrid(StringGridEntries);
    VEKUnACE1->BeforeExtract = [this](vcl::TObject*) { Event("BeforeExtract"); };
    VEKUnACE1->DuringExtract = [this](vcl::TObject*) {
        Event("DuringExtract", VEKUnACE1->CurrentFile);
    };
    VEKUnACE1->AfterExtract = [this](vcl::TObject*) { Event("AfterExtract"); };
    VEKUnACE1->BeforeTest = [this](vcl::TObject*) { Event("BeforeTest"); };
    VEKUnACE1->DuringTest = [this](vcl::TObject*) { Event("DuringTest", VEKUnACE1->CurrentFile); };
    VEKUnACE1->AfterTest = [this](vcl::TObject*) { Event("AfterTest"); };
    VEKUnACE1->OnChangeVolume = [this](vcl::TObject*) {
        Event("OnChangeVolume", VEKUnACE1->CurrentVolume);
    };
    VEKUnACE1->OnProcessData = [this](vcl::TObject*) {
        Event("OnProcessData", std::to_string(VEKUnACE1->DataSize) + " bytes");
    };
    VEKUnACE1->OnError = [this](vcl::TObject* sender, std::int32_t code,
                                const std::string& message) {
        VEKUnACE1Error(sender, code, message);
    };
    VEKUnACE1->OnPassword = [this](vcl::TObject* sender, const std::string& fileName,
                                   std::string& password, bool& cancel) {
        VEKUnACE1Password(sender, fileName, password, cancel);
    };

    // Drops on the window, the grid and the log open the dropped archive.
    dropFilter_ = new TDropFilter(this);
    Widget()->setAcceptDrops(true);
    Widget()->installEventFilter(dropFilter_);
    for (vcl::TControl* c : std::initializer_list<vcl::TControl*>{StringGridEntries, MemoLog}) {
        QWidget* w = c->Widget();
        // A scroll area receives drag and drop events on its viewport, so both the accept flag and
        // the filter must go there rather than on the outer widget.
        if (auto* view = dynamic_cast<QAbstractScrollArea*>(w)) w = view->viewport();
        w->setAcceptDrops(true);
        w->installEventFilter(dropFilter_);
    }

    recentMenu_ = new QMenu(ButtonRecent->Widget());
    recentMenu_->setObjectName("MenuRecent");
    if (auto* button = dynamic_cast<QPushButton*>(ButtonRecent->Widget()))
        button->setMenu(recentMenu_);
    // Filling the menu again just before it opens picks up changes made to the settings file since
    // the last fill.
    QObject::connect(recentMenu_, &QMenu::aboutToShow, [this] { FillRecentMenu(); });
    // This first fill is needed besides the one on aboutToShow: UpdateButtons disables the button
    // while the menu is empty, and a disabled button could never open the menu to get it filled.
    FillRecentMenu();

    statusBar_ = new QStatusBar(Widget());
    statusBar_->setObjectName("StatusBar");
    statusBar_->setSizeGripEnabled(false);
    statusBar_->setGeometry(0, Widget()->height() - 24, Widget()->width(), 24);
    statusBar_->showMessage("Ready");
    // Smaller than this and the buttons overlap.
    Widget()->setMinimumSize(480, 320);

    VEKFolderSelectDlg1 = new TVEKFolderSelectDlg(this);
    VEKFolderSelectDlg1->SetName("VEKFolderSelectDlg1");
    VEKFolderSelectDlg1->SetCaption("Extract To ...");
    // The close action is left as it came in; the handler only uses the moment to store the
    // geometry.
    OnClose = [this](vcl::TObject*, vcl::TCloseAction&) { SaveWindowState(); };
    // No archive is set yet, so this disables the four run buttons until SetArchive is called.
    UpdateButtons();
}

// The layout is designed for a client area of 640 x 480: the archive field
// and the grid grow with the window, the buttons on the right keep to the
// right edge, the log and the status bar to the bottom.
void TFormDemoMain::Layout() {
    const int w = Widget()->width(), h = Widget()->height();
    // At 640 x 480 the field is 640 - 148 = 492 wide and ends at 548, 8 pixels before the Open
    // button at 556. The lower limits of 80 here and 60 for the grid keep sizes positive if a
    // layout is done below the minimum window size.
    EditArchive->SetBounds(56, 9, std::max(80, w - 148), 21);
    ButtonOpen->SetBounds(w - 84, 7, 75, 25);
    ButtonRecent->SetBounds(w - 84, 40, 75, 25);
    // At height 480 the grid is 232 high and ends at 304, the log label starts at 312, the log
    // covers 328 to 452 and the status bar starts at 456. At the minimum height of 320 the grid
    // still gets 72. A change to one of these offsets has to be carried through to the others.
    StringGridEntries->SetBounds(8, 72, w - 16, std::max(60, h - 248));
    LabelLog->SetBounds(8, h - 168, 100, 13);
    MemoLog->SetBounds(8, h - 152, w - 16, 124);
    statusBar_->setGeometry(0, h - 24, w, 24);
}

void TFormDemoMain::SaveWindowState() {
    std::unique_ptr<QSettings> settings = Settings();
    settings->setValue(kGeometryKey, Widget()->saveGeometry());
    settings->sync();
}

void TFormDemoMain::RestoreWindowState() {
    // Without a saved value this is an empty array, and the position is left alone, as it also is
    // when Qt rejects the stored bytes.
    const QByteArray geometry = Settings()->value(kGeometryKey).toByteArray();
    // Where it was, rather than centred again when it shows.
    if (!geometry.isEmpty() && Widget()->restoreGeometry(geometry)) SetPosition(vcl::poDesigned);
}

std::string TFormDemoMain::LastFolder() const {
    return Settings()->value(kFolderKey).toString().toStdString();
}

std::int32_t TFormDemoMain::RunDisabled(const std::function<std::int32_t()>& run) {
    // The destructor of this local object ends the run state, so the buttons come back even when
    // the call throws. In both directions running_ is set first, because UpdateButtons reads it.
    // It is a plain flag and not a counter, so runs must not be nested.
    struct TRunning {
        TFormDemoMain* form;
        explicit TRunning(TFormDemoMain* f) : form(f) {
            form->running_ = true;
            form->UpdateButtons();
        }
        ~TRunning() {
            form->running_ = false;
            form->UpdateButtons();
        }
    } running(this);
    return run();
}

// Tries the password by decoding the entry through a separate handle on archive_, without writing
// anything. Every failure on the way (open, header read, skip, test) gives false, so the caller
// treats it like a wrong password.
bool TFormDemoMain::PasswordOpensEntry(const std::string& fileName,
                                       const std::string& password) const {
    // The library gets a raw pointer into this buffer, so it must stay alive until the archive is
    // closed.
    std::vector<char> comment(65535);
    ArchiveOpenRecord record;
    std::memset(&record, 0, sizeof record);
    record.ArchiveName = archive_.c_str();
    record.OpenMode = ACE_OPEN_EXTRACT;
    record.CommentBuffer = comment.data();
    record.CommentBufferSize = static_cast<std::uint32_t>(comment.size());
    const ACEHandle handle = ACEOpenArchive(&record);
    bool opens = false;
    if (record.OpenResult == ACE_OK) {
        // Set before the first entry is read, because skipping through a solid archive already
        // decodes data.
        ACESetPassword(handle, password.c_str());
        ACEEntryInfo info;
        while (ACEReadEntryEx(handle, &info) == ACE_OK) {
            // Names reach the event cut as the header record cuts them.
            const std::string name = info.Name ? info.Name : "";
            // A short name must match completely: "a.txt" is not taken for "a.txt.bak", since 5
            // and 9 characters differ. From 259 characters on, the name may have been cut, so an
            // equal beginning is enough.
            if (name.compare(0, fileName.size(), fileName) == 0 &&
                (name.size() == fileName.size() || fileName.size() >= 259)) {
                // The first matching entry decides and the loop ends there; later entries are not
                // tried.
                opens = ACEProcessFile(handle, ACE_OP_TEST, nullptr) == ACE_OK;
                break;
            }
            // In a solid archive the entries before it are decoded on the way.
            if (ACEProcessFile(handle, ACE_OP_SKIP, nullptr) != ACE_OK) break;
        }
    }
    ACECloseArchive(handle);
    return opens;
}

void TFormDemoMain::VEKUnACE1Password(vcl::TObject*, const std::string& fileName,
                                      std::string& password, bool& cancel) {
    // One dialog object serves all attempts and is destroyed on either way out.
    std::unique_ptr<TFormVEKUnAPa> dialog(new TFormVEKUnAPa(this));
    for (;;) {
        // Any result other than mrOk cancels, so closing the dialog counts as a refusal too.
        if (dialog->ShowModal() != vcl::mrOk) {
            cancel = true;
            Log("Password for " + fileName + ": cancelled");
            return;
        }
        const std::string typed = dialog->EditPwd->Text();
        // An empty text is not tried and counts as wrong. The output password is written only
        // after it has opened the entry; until then the caller's value stays untouched.
        if (!typed.empty() && PasswordOpensEntry(fileName, typed)) {
            password = typed;
            return;
        }
        Log("Password for " + fileName + ": wrong");
        vcl::ShowMessage("Wrong password for " + fileName + ". Try again.");
    }
}

TFormDemoMain::~TFormDemoMain() = default;

void TFormDemoMain::Log(const std::string& line) {
    MemoLog->Lines()->Add(line);
    if (auto* memo =
            dynamic_cast<QPlainTextEdit*>(MemoLog->Widget()))  // keep the newest line in view
        memo->verticalScrollBar()->setValue(memo->verticalScrollBar()->maximum());
    // The callback is optional, and it runs after the memo already holds the line.
    if (OnLog) OnLog(line);
}

void TFormDemoMain::Event(const std::string& name, const std::string& detail) {
    // With a detail the line reads like "DuringTest: readme.txt", without one just "BeforeTest".
    // The listener below gets the bare name in both cases, so it can compare names directly.
    Log(detail.empty() ? name : name + ": " + detail);
    if (OnComponentEvent) OnComponentEvent(name);
}

void TFormDemoMain::UpdateButtons() {
    const bool any = !archive_.empty() && !running_;
    for (vcl::TButton* b : {ButtonList, ButtonTest, ButtonExtractAll, ButtonExtractSelected})
        b->SetEnabled(any);
    ButtonOpen->SetEnabled(!running_);
    // FillRecentMenu applies the same rule to this button after a refill; the two conditions have
    // to stay in step.
    ButtonRecent->SetEnabled(!running_ && recentMenu_ && !recentMenu_->isEmpty());
}

void TFormDemoMain::VEKUnACE1Error(vcl::TObject*, std::int32_t code, const std::string& message) {
    // Only the first message is kept, as later errors are often consequences of it. It is stored
    // with its line breaks, and RunEnded flattens its own copy. Each listing or run resets the
    // count and the text before it starts.
    if (errorsInRun_++ == 0) firstError_ = message;
    std::string line = message;
    // Turning "\r" into a space and dropping "\n" makes one space of each line break: "Bad
    // data\r\nin file" becomes "Bad data in file".
    std::replace(line.begin(), line.end(), '\r', ' ');
    line.erase(std::remove(line.begin(), line.end(), '\n'), line.end());
    Log("OnError " + std::to_string(code) + ": " + line);
    statusBar_->showMessage(QString::fromStdString("Error " + std::to_string(code) + ": " + line));
}

void TFormDemoMain::RunEnded(const std::string& run, std::int32_t code, int boxes) {
    // Both conditions are needed: a run can reach the end of the archive although single entries
    // reported errors on the way, and that must not show as OK.
    const bool ok = code == ACE_END_ARCHIVE && errorsInRun_ == 0;
    std::string why = firstError_;
    std::replace(why.begin(), why.end(), '\r', ' ');
    why.erase(std::remove(why.begin(), why.end(), '\n'), why.end());
    // A run that ended without any OnError still needs a reason, so the text of its code stands
    // in.
    if (why.empty()) why = OutcomeText(code);
    // Stop, a cancelled password prompt and a cancelled overwrite question
    // were the user's own answers.
    const bool answered =
        code == ACE_STOP || code == ACE_ERR_PASSWORD_NEEDED || code == ACE_ERR_EXISTS;
    if (!ok && boxes == 0 && !answered) {
        // The component showed nothing (a check before the run, the open or
        // a header read failed): say it here.
        vcl::ShowMessage(run + " failed: " + why);
    }
    // Written last, so the final result replaces the "Error ..." text that VEKUnACE1Error put
    // there during the run.
    statusBar_->showMessage(QString::fromStdString(run + ": " + (ok ? "OK" : why)));
}

std::string TFormDemoMain::StatusText() const { return statusBar_->currentMessage().toStdString(); }

void TFormDemoMain::AlignNumbers() {
    auto* table = dynamic_cast<QTableWidget*>(StringGridEntries->Widget());
    if (!table) return;
    // Starts below the header rows. Cells without an item are skipped, and column 3 keeps its
    // default alignment.
    for (int row = StringGridEntries->FixedRows(); row < table->rowCount(); ++row)
        for (int col : {1, 2, 4})
            if (QTableWidgetItem* item = table->item(row, col))
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

// Each call opens a new object that the caller owns. Callers that write therefore sync before they
// let go or before anything reads the values back.
std::unique_ptr<QSettings> TFormDemoMain::Settings() const {
    if (!settingsFile_.empty())
        return std::make_unique<QSettings>(QString::fromStdString(settingsFile_),
                                           QSettings::IniFormat);
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, "VEK",
                                       "vekdemo");
}

void TFormDemoMain::SetSettingsFile(const std::string& path) {
    settingsFile_ = path;
    // The other file has its own recent list, so the menu is rebuilt at once. Geometry is not
    // applied here; that takes a call of RestoreWindowState.
    FillRecentMenu();
}

std::vector<std::string> TFormDemoMain::RecentArchives() const {
    std::vector<std::string> out;
    for (const QString& s : Settings()->value(kRecentKey).toStringList())
        out.push_back(s.toStdString());
    return out;
}

void TFormDemoMain::RememberRecent(const std::string& path) {
    // The full path is stored, so an archive opened once by a relative and once by an absolute
    // path takes up one place in the list.
    const QString full = QString::fromStdString(vcl::ExpandFileName(path));
    std::unique_ptr<QSettings> settings = Settings();
    QStringList list = settings->value(kRecentKey).toStringList();
    // Removing before prepending moves a known archive to the top instead of listing it twice.
    // With 8 stored, reopening one goes to 7 and back to 8; a new one makes 9, and the oldest is
    // dropped.
    list.removeAll(full);
    list.prepend(full);
    while (list.size() > kMaxRecent) list.removeLast();
    settings->setValue(kRecentKey, list);
    // FillRecentMenu reads the list through another settings object, so the new list is written
    // out first.
    settings->sync();
    FillRecentMenu();
}

void TFormDemoMain::FillRecentMenu() {
    recentMenu_->clear();
    const std::vector<std::string> recent = RecentArchives();
    for (const std::string& path : recent) {
        QAction* action = recentMenu_->addAction(QString::fromStdString(path));
        QObject::connect(action, &QAction::triggered, [this, path] { OpenArchive(path); });
    }
    ButtonRecent->SetEnabled(!recent.empty() && !running_);
}

void TFormDemoMain::OpenArchive(const std::string& path) {
    // Must come first, because ListArchive works on archive_ and not on a parameter. The path is
    // remembered afterwards whatever the listing gave.
    SetArchive(path);
    ListArchive();
    RememberRecent(path);
}

void TFormDemoMain::SetArchive(const std::string& path) {
    archive_ = path;
    EditArchive->SetText(path);
    UpdateButtons();
}

std::unique_ptr<vcl::TStringList> TFormDemoMain::ListArchive() {
    if (archive_.empty()) return nullptr;
    // Cleared before the call because OnError may fire during it, and the check below must see
    // only this listing's errors.
    errorsInRun_ = 0;
    firstError_.clear();
    std::unique_ptr<vcl::TStringList> toc = VEKUnACE1->RetrieveHeaderList(archive_);
    // Repeated after each listing, since the component has just refilled the grid.
    AlignNumbers();
    Log("RetrieveHeaderList: " + std::to_string(toc->Count()) + " entries");
    // An archive with no entries and no error is not a failure and shows "0 entries"; if some
    // entries were read before an error, their count is shown.
    if (toc->Count() == 0 && !firstError_.empty()) {
        // Not an archive, or one that cannot be read: say so now, not at
        // the first run.
        statusBar_->showMessage(QString::fromStdString(firstError_));
        vcl::ShowMessage("Cannot list " + vcl::ExtractFileName(archive_) + ": " + firstError_);
    } else {
        statusBar_->showMessage(QString::fromStdString(std::to_string(toc->Count()) + " entries"));
    }
    return toc;
}

std::int32_t TFormDemoMain::TestArchive() {
    errorsInRun_ = 0;
    firstError_.clear();
    // Created before the run and read after it. The count is passed on by value, so a box that
    // RunEnded itself shows does not enter into it.
    TMessageBoxCount boxes;
    std::int32_t code = RunDisabled([this] { return VEKUnACE1->TestAllFiles(archive_); });
    Log("TestAllFiles: " + ResultText(code));
    RunEnded("Test", code, boxes.Count());
    return code;
}

std::string TFormDemoMain::ChooseFolder() {
    const std::string last = LastFolder();
    // A remembered folder that has since been deleted is not offered; the dialog then keeps the
    // start folder it already had.
    if (!last.empty() && vcl::DirectoryExists(last)) VEKFolderSelectDlg1->SetDefaultDirectory(last);
    if (!VEKFolderSelectDlg1->Execute()) {
        Log("Folder selection cancelled");
        return {};
    }
    const std::string folder = VEKFolderSelectDlg1->SelectedDirectory();
    Log("Folder selected: " + folder);
    // Saved only after a confirmed choice, so cancelling leaves the previous folder remembered.
    std::unique_ptr<QSettings> settings = Settings();
    settings->setValue(kFolderKey, QString::fromStdString(folder));
    settings->sync();
    return folder;
}

std::int32_t TFormDemoMain::ExtractAll(const std::string& destination) {
    errorsInRun_ = 0;
    firstError_.clear();
    TMessageBoxCount boxes;
    std::int32_t code =
        RunDisabled([&] { return VEKUnACE1->ExtractAllFiles(archive_, destination); });
    Log("ExtractAllFiles: " + ResultText(code));
    RunEnded("Extract All", code, boxes.Count());
    return code;
}

std::int32_t TFormDemoMain::ExtractRows(const std::vector<int>& rows,
                                        const std::string& destination) {
    // The component gets a pointer to this local list, which lives until the run is over.
    vcl::TStringList names;
    for (int r : rows) {
        std::string name = StringGridEntries->Cells(0, r);
        // Blank rows, such as those of a grid with no listing, add no name.
        if (!name.empty()) names.Add(name);
    }
    errorsInRun_ = 0;
    firstError_.clear();
    TMessageBoxCount boxes;
    std::int32_t code =
        RunDisabled([&] { return VEKUnACE1->ExtractSelectedFiles(&names, archive_, destination); });
    Log("ExtractSelectedFiles (" + std::to_string(names.Count()) +
        " entries): " + ResultText(code));
    RunEnded("Extract Selected", code, boxes.Count());
    return code;
}

std::vector<int> TFormDemoMain::SelectedRows() const {
    // The selection model reports one index per cell, so a selected row appears once for each
    // column. The set reduces these to single rows in ascending order: picking row 3 and then row
    // 1 gives {1, 3}.
    std::set<int> rows;
    if (auto* table = dynamic_cast<QTableWidget*>(StringGridEntries->Widget()))
        for (const QModelIndex& i : table->selectionModel()->selectedIndexes())
            if (i.row() >= StringGridEntries->FixedRows()) rows.insert(i.row());
    return {rows.begin(), rows.end()};
}

void TFormDemoMain::SelectRows(const std::vector<int>& rows) {
    auto* table = dynamic_cast<QTableWidget*>(StringGridEntries->Widget());
    if (!table) return;
    // The given rows replace the current selection instead of adding to it. The index names only
    // column 0; the Rows flag widens it to the whole row.
    table->clearSelection();
    for (int r : rows)
        table->selectionModel()->select(table->model()->index(r, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void TFormDemoMain::ButtonOpenClick(vcl::TObject*) {
    // The second pattern also matches volume names such as backup.c00. Cancelling gives an empty
    // string and leaves the current archive as it is.
    QString file =
        QFileDialog::getOpenFileName(Widget(), "Open ACE archive", QString(),
                                     "ACE archives (*.ace *.c[0-9][0-9]);;All files (*)");
    if (file.isEmpty()) return;
    OpenArchive(file.toStdString());
}

void TFormDemoMain::ButtonListClick(vcl::TObject*) { ListArchive(); }

void TFormDemoMain::ButtonTestClick(vcl::TObject*) { TestArchive(); }

void TFormDemoMain::ButtonExtractAllClick(vcl::TObject*) {
    std::string dest = ChooseFolder();
    if (!dest.empty()) ExtractAll(dest);
}

void TFormDemoMain::ButtonExtractSelectedClick(vcl::TObject*) {
    // Checked before the folder dialog, so nobody has to choose a folder for a run with nothing to
    // extract.
    std::vector<int> rows = SelectedRows();
    if (rows.empty()) {
        Log("No rows selected");
        return;
    }
    std::string dest = ChooseFolder();
    if (!dest.empty()) ExtractRows(rows, dest);
}
