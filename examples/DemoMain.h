// DemoMain: the demo host's main window. It picks an archive (Open, a file
// dropped on the window, or one of the recent archives kept in QSettings),
// lists it into its grid through TVEKUnACE's DisplayGrid (numbers
// right-aligned), tests it, extracts all or the selected rows into a folder
// chosen with TVEKFolderSelectDlg, logs every event of the component as it
// fires and shows the last run's result in its status bar ("Test: OK", or
// what went wrong). Errors come up in a message box: the component's own,
// reported through OnError, or the window's for a run that failed without a
// word from the component; a file that is no archive is said so when it is
// opened. A password is asked for by the window, checked against the entry
// and asked again while it is wrong. During a run every action is disabled.
// The layout follows the window's size; the window's geometry and the last
// extraction folder are kept with the recent archives.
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
    // Where the recent archives, the window's geometry and the last
    // extraction folder are kept: an INI file, by default the user's
    // QSettings file of the demo ("" for the default).
    void SetSettingsFile(const std::string& path);
    // Puts the window where it was when it was last closed (main() does so
    // before showing it); the geometry is saved when the window closes.
    void RestoreWindowState();
    void SaveWindowState();
    // The folder the folder browser starts in: the last one extracted into.
    std::string LastFolder() const;
    // A run is in progress (the actions are disabled meanwhile).
    bool Running() const { return running_; }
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
    // Asks for an entry's password until it opens the entry or the user
    // cancels.
    void VEKUnACE1Password(vcl::TObject* sender, const std::string& fileName, std::string& password,
                           bool& cancel);

private:
    class TDropFilter;
    void Log(const std::string& line);
    // The end of a run: the status bar, and a message box when it failed
    // and nothing was shown.
    // boxes: the message boxes that came up during the run.
    void RunEnded(const std::string& run, std::int32_t code, int boxes);
    void AlignNumbers();
    void RememberRecent(const std::string& path);
    void FillRecentMenu();
    std::unique_ptr<QSettings> Settings() const;
    void Event(const std::string& name, const std::string& detail = {});
    void UpdateButtons();
    // Places the controls for the window's client size.
    void Layout();
    // Runs a call of the component with the actions disabled.
    std::int32_t RunDisabled(const std::function<std::int32_t()>& run);
    bool PasswordOpensEntry(const std::string& fileName, const std::string& password) const;
    std::string archive_;
    std::string settingsFile_;
    int errorsInRun_ = 0;
    std::string firstError_;  // the first OnError text of the last call
    bool running_ = false;
    QMenu* recentMenu_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    TDropFilter* dropFilter_ = nullptr;
};

// "128 (end of archive)" and the like, the library's text for the code.
std::string ResultText(std::int32_t code);
// What the status bar says of a run: "OK" when it reached the end of the
// archive, else what went wrong.
std::string OutcomeText(std::int32_t code);
