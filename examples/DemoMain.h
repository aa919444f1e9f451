// DemoMain: the demo host's main window. It picks an archive (Open, a file
// dropped on the window, or one of the recent archives kept in QSettings),
// lists it into its grid through TVEKUnACE's DisplayGrid (numbers
// right-aligned), tests it, extracts all or the selected rows into a folder
// chosen with TVEKFolderSelectDlg, logs every event of the component as it
// fires and shows the last run's result in its status bar. Errors come up in
// a message box: the component's own, reported through OnError, or the
// window's for a run that failed without a word from the component.
//
//   auto* main = new TFormDemoMain(vcl::Application);
//   main->SetArchive("backup.ace");
//   main->OnLog = [](const std::string& line) { std::puts(line.c_str()); };
//   main->ListArchive();                   // also fills StringGridEntries
//   std::string dest = main->ChooseFolder();   // "" when cancelled
//   main->ExtractAll(dest);
//   main->OpenArchive("other.ace");        // lists it and remembers it as recent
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

class QMenu;
class QSettings;
class QStatusBar;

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
    vcl::TButton* ButtonRecent = nullptr;  // its menu lists the recent archives
    vcl::TStringGrid* StringGridEntries = nullptr;
    vcl::TLabel* LabelLog = nullptr;
    vcl::TMemo* MemoLog = nullptr;
    TVEKUnACE* VEKUnACE1 = nullptr;
    TVEKFolderSelectDlg* VEKFolderSelectDlg1 = nullptr;

    // --- what the buttons do -------------------------------------------------
    const std::string& Archive() const { return archive_; }
    void SetArchive(const std::string& path);
    // SetArchive, ListArchive, and the archive goes to the top of the recent
    // ones.
    void OpenArchive(const std::string& path);
    // The recent archives, newest first (at most kMaxRecent).
    static constexpr int kMaxRecent = 8;
    std::vector<std::string> RecentArchives() const;
    // Where the recent archives are kept: an INI file, by default the user's
    // QSettings file of the demo ("" for the default).
    void SetSettingsFile(const std::string& path);
    // The status bar's text: the last run's result.
    std::string StatusText() const;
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
    void VEKUnACE1Error(vcl::TObject* sender, std::int32_t code, const std::string& message);

private:
    class TDropFilter;
    void Log(const std::string& line);
    // The end of a run: the status bar, and a message box when it failed
    // and the component showed nothing.
    void RunEnded(const std::string& run, std::int32_t code);
    void AlignNumbers();
    void RememberRecent(const std::string& path);
    void FillRecentMenu();
    std::unique_ptr<QSettings> Settings() const;
    void Event(const std::string& name, const std::string& detail = {});
    void UpdateButtons();
    std::string archive_;
    std::string settingsFile_;
    int errorsInRun_ = 0;
    QMenu* recentMenu_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    TDropFilter* dropFilter_ = nullptr;
};

// "128 (end of archive)" and the like.
std::string ResultText(std::int32_t code);
