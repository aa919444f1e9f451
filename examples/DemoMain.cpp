// DemoMain: the main window's handlers and the component's event log.
#include "DemoMain.h"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTableWidget>

#include <set>

#include "unace.h"
#include "vcl/SysUtils.h"

namespace {

constexpr int kCodeCheckFailed = 5;  // a check before the run failed

}  // namespace

std::string ResultText(std::int32_t code) {
    const char* what = "error";
    switch (code) {
    case kCodeCheckFailed: what = "not a valid archive, or no such folder"; break;
    case ACE_ERR_CRC: what = "CRC error or wrong password"; break;
    case ACE_ERR_EXISTS: what = "file exists"; break;
    case ACE_ERR_UNSAFE_NAME: what = "unsafe entry name"; break;
    case ACE_END_ARCHIVE: what = "end of archive"; break;
    case ACE_ERR_PASSWORD_NEEDED: what = "password needed"; break;
    case ACE_STOP: what = "stopped"; break;
    default: break;
    }
    return std::to_string(code) + " (" + what + ")";
}

TFormDemoMain::TFormDemoMain(vcl::TComponent* owner) : TForm(owner, ":/VEKDemo/DemoMain.ui") {
    Bind(LabelArchive, "LabelArchive");
    Bind(EditArchive, "EditArchive");
    Bind(ButtonOpen, "ButtonOpen");
    Bind(ButtonList, "ButtonList");
    Bind(ButtonTest, "ButtonTest");
    Bind(ButtonExtractAll, "ButtonExtractAll");
    Bind(ButtonExtractSelected, "ButtonExtractSelected");
    Bind(StringGridEntries, "StringGridEntries");
    Bind(LabelLog, "LabelLog");
    Bind(MemoLog, "MemoLog");
    Publish("ButtonOpenClick", &TFormDemoMain::ButtonOpenClick);
    Publish("ButtonListClick", &TFormDemoMain::ButtonListClick);
    Publish("ButtonTestClick", &TFormDemoMain::ButtonTestClick);
    Publish("ButtonExtractAllClick", &TFormDemoMain::ButtonExtractAllClick);
    Publish("ButtonExtractSelectedClick", &TFormDemoMain::ButtonExtractSelectedClick);

    // Room for the names; the numbers need less.
    StringGridEntries->SetColWidths(0, 200);
    for (int col = 1; col <= 4; ++col) StringGridEntries->SetColWidths(col, 80);
    // Whole rows, several at a time, for Extract Selected.
    if (auto* table = dynamic_cast<QTableWidget*>(StringGridEntries->Widget())) {
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }

    VEKUnACE1 = new TVEKUnACE(this);
    VEKUnACE1->SetName("VEKUnACE1");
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

    VEKFolderSelectDlg1 = new TVEKFolderSelectDlg(this);
    VEKFolderSelectDlg1->SetName("VEKFolderSelectDlg1");
    VEKFolderSelectDlg1->SetCaption("Extract To ...");
    UpdateButtons();
}

TFormDemoMain::~TFormDemoMain() = default;

void TFormDemoMain::Log(const std::string& line) {
    MemoLog->Lines()->Add(line);
    if (auto* memo =
            dynamic_cast<QPlainTextEdit*>(MemoLog->Widget()))  // keep the newest line in view
        memo->verticalScrollBar()->setValue(memo->verticalScrollBar()->maximum());
    if (OnLog) OnLog(line);
}

void TFormDemoMain::Event(const std::string& name, const std::string& detail) {
    Log(detail.empty() ? name : name + ": " + detail);
    if (OnComponentEvent) OnComponentEvent(name);
}

void TFormDemoMain::UpdateButtons() {
    bool any = !archive_.empty();
    for (vcl::TButton* b : {ButtonList, ButtonTest, ButtonExtractAll, ButtonExtractSelected})
        b->SetEnabled(any);
}

void TFormDemoMain::SetArchive(const std::string& path) {
    archive_ = path;
    EditArchive->SetText(path);
    UpdateButtons();
}

std::unique_ptr<vcl::TStringList> TFormDemoMain::ListArchive() {
    if (archive_.empty()) return nullptr;
    if (!VEKUnACE1->IsValidArchive(archive_)) Log("IsValidArchive: false for " + archive_);
    std::unique_ptr<vcl::TStringList> toc = VEKUnACE1->RetrieveHeaderList(archive_);
    Log("RetrieveHeaderList: " + std::to_string(toc->Count()) + " entries");
    return toc;
}

std::int32_t TFormDemoMain::TestArchive() {
    std::int32_t code = VEKUnACE1->TestAllFiles(archive_);
    Log("TestAllFiles: " + ResultText(code));
    return code;
}

std::string TFormDemoMain::ChooseFolder() {
    if (!VEKFolderSelectDlg1->Execute()) {
        Log("Folder selection cancelled");
        return {};
    }
    Log("Folder selected: " + VEKFolderSelectDlg1->SelectedDirectory());
    return VEKFolderSelectDlg1->SelectedDirectory();
}

std::int32_t TFormDemoMain::ExtractAll(const std::string& destination) {
    std::int32_t code = VEKUnACE1->ExtractAllFiles(archive_, destination);
    Log("ExtractAllFiles: " + ResultText(code));
    return code;
}

std::int32_t TFormDemoMain::ExtractRows(const std::vector<int>& rows,
                                        const std::string& destination) {
    vcl::TStringList names;
    for (int r : rows) {
        std::string name = StringGridEntries->Cells(0, r);
        if (!name.empty()) names.Add(name);
    }
    std::int32_t code = VEKUnACE1->ExtractSelectedFiles(&names, archive_, destination);
    Log("ExtractSelectedFiles (" + std::to_string(names.Count()) +
        " entries): " + ResultText(code));
    return code;
}

std::vector<int> TFormDemoMain::SelectedRows() const {
    std::set<int> rows;
    if (auto* table = dynamic_cast<QTableWidget*>(StringGridEntries->Widget()))
        for (const QModelIndex& i : table->selectionModel()->selectedIndexes())
            if (i.row() >= StringGridEntries->FixedRows()) rows.insert(i.row());
    return {rows.begin(), rows.end()};
}

void TFormDemoMain::SelectRows(const std::vector<int>& rows) {
    auto* table = dynamic_cast<QTableWidget*>(StringGridEntries->Widget());
    if (!table) return;
    table->clearSelection();
    for (int r : rows)
        table->selectionModel()->select(table->model()->index(r, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void TFormDemoMain::ButtonOpenClick(vcl::TObject*) {
    QString file =
        QFileDialog::getOpenFileName(Widget(), "Open ACE archive", QString(),
                                     "ACE archives (*.ace *.c[0-9][0-9]);;All files (*)");
    if (file.isEmpty()) return;
    SetArchive(file.toStdString());
    ListArchive();
}

void TFormDemoMain::ButtonListClick(vcl::TObject*) { ListArchive(); }

void TFormDemoMain::ButtonTestClick(vcl::TObject*) { TestArchive(); }

void TFormDemoMain::ButtonExtractAllClick(vcl::TObject*) {
    std::string dest = ChooseFolder();
    if (!dest.empty()) ExtractAll(dest);
}

void TFormDemoMain::ButtonExtractSelectedClick(vcl::TObject*) {
    std::vector<int> rows = SelectedRows();
    if (rows.empty()) {
        Log("No rows selected");
        return;
    }
    std::string dest = ChooseFolder();
    if (!dest.empty()) ExtractRows(rows, dest);
}
