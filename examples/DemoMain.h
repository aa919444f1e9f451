// DemoMain: the demo host's main window. It picks an archive, lists it into
// its grid through TVEKUnACE's DisplayGrid, tests it, extracts all or the
// selected rows into a folder chosen with TVEKFolderSelectDlg, and logs every
// event of the component as it fires.
//
//   auto* main = new TFormDemoMain(vcl::Application);
//   main->SetArchive("backup.ace");
//   main->OnLog = [](const std::string& line) { std::puts(line.c_str()); };
//   main->ListArchive();                   // also fills StringGridEntries
//   std::string dest = main->ChooseFolder();   // "" when cancelled
//   main->ExtractAll(dest);
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archive/VEKUnACE.h"
#include "folderselect/VEKFSDlg.h"
#include "vcl/Forms.h"
#include "vcl/Grids.h"
#include "vcl/StdCtrls.h"

class TFormDemoMain : public vcl::TForm {
public:
    explicit TFormDemoMain(vcl::TComponent* owner);
    ~TFormDemoMain() override;

    vcl::TLabel* LabelArchive = nullptr;
    vcl::TEdit* EditArchive = nullptr;
    vcl::TButton* ButtonOpen = nullptr;
    vcl::TButton* ButtonList = nullptr;
    vcl::TButton* ButtonTest = nullptr;
    vcl::TButton* ButtonExtractAll = nullptr;
    vcl::TButton* ButtonExtractSelected = nullptr;
    vcl::TStringGrid* StringGridEntries = nullptr;
    vcl::TLabel* LabelLog = nullptr;
    vcl::TMemo* MemoLog = nullptr;
    TVEKUnACE* VEKUnACE1 = nullptr;
    TVEKFolderSelectDlg* VEKFolderSelectDlg1 = nullptr;

    // --- what the buttons do -------------------------------------------------
    const std::string& Archive() const { return archive_; }
    void SetArchive(const std::string& path);
    // The table of contents (also shown in the grid), or nullptr without an
    // archive.
    std::unique_ptr<vcl::TStringList> ListArchive();
    std::int32_t TestArchive();
    // The folder chosen in the folder browser, "" when cancelled.
    std::string ChooseFolder();
    std::int32_t ExtractAll(const std::string& destination);
    // Grid rows (1 = the first entry) to extract.
    std::int32_t ExtractRows(const std::vector<int>& rows, const std::string& destination);
    std::vector<int> SelectedRows() const;
    void SelectRows(const std::vector<int>& rows);

    // Every log line, as it is added to MemoLog.
    std::function<void(const std::string& line)> OnLog;
    // Every event of the component by name ("DuringTest"), after it is logged.
    std::function<void(const std::string& event)> OnComponentEvent;

    void ButtonOpenClick(vcl::TObject* sender);
    void ButtonListClick(vcl::TObject* sender);
    void ButtonTestClick(vcl::TObject* sender);
    void ButtonExtractAllClick(vcl::TObject* sender);
    void ButtonExtractSelectedClick(vcl::TObject* sender);

private:
    void Log(const std::string& line);
    void Event(const std::string& name, const std::string& detail = {});
    void UpdateButtons();
    std::string archive_;
};

// "128 (end of archive)" and the like.
std::string ResultText(std::int32_t code);
