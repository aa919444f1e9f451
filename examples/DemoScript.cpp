// DemoScript: the scripted session and the dialog answerer behind it.
#include "DemoScript.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "DemoMain.h"
#include "archive/VEKUnACT.h"
#include "archive/VEKUnAPr.h"
#include "vcl/FormRender.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"

namespace fs = std::filesystem;

namespace {

// One expected modal dialog: the class of its form and what to do with it.
struct TDialogStep {
    // Compared with the form's ClassName, so it must match that string exactly.
    std::string FormClass;
    // Runs once, with the form and its widget, and is expected to press something that closes the
    // dialog or opens a further one.
    std::function<void(vcl::TCustomForm* form, QWidget* widget)> Answer;
};

// Watches for modal dialogs and answers each with the next step whose class
// it is. The answer runs from the event loop, not inside the watch, so a
// dialog it opens is watched in turn. A message box that no step expects is
// printed and closed with OK; a dialog left unanswered for long is cancelled
// so the demo cannot hang.
class TDialogAnswerer {
public:
    TDialogAnswerer() {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
        // Timers keep firing inside the event loop of a modal dialog, which is how the dialogs get
        // answered while the call that opened them is still blocked.
        timer_.start(20);
    }
    // Steps must be queued before the call that opens the dialog, as that call does not return
    // until the dialog is closed.
    void Expect(TDialogStep step) { steps_.push_back(std::move(step)); }
    // A step counts once it has been matched to a dialog, which is slightly before its answer
    // runs.
    bool AllAnswered() const { return next_ == steps_.size(); }
    int Errors() const { return errors_; }

private:
    void Tick() {
        QWidget* modal = QApplication::activeModalWidget();
        // Nothing to do while no modal window is up, or while it is not yet on screen.
        if (!modal || !modal->isVisible()) return;
        vcl::TCustomForm* form = vcl::FindForm(modal);
        // Modal windows that do not belong to a modal form are left alone.
        if (!form || !form->Modal()) return;
        if (modal == answered_) {   // still closing, or waiting for a nested one
            // At one tick per 20 ms, 250 ticks make 5 seconds. The count restarts after a cancel,
            // so a dialog that still stays up is cancelled again after the same wait.
            if (++waited_ > 250) {  // about five seconds
                std::printf("demo: dialog \"%s\" did not close, cancelling it\n",
                            form->Caption().c_str());
                form->SetModalResult(vcl::mrCancel);
                ++errors_;
                waited_ = 0;
            }
            return;
        }
        // Just the latest dialog is remembered. When a nested dialog closes, the outer one no
        // longer equals answered_ and is answered again with the next step, which the New Folder
        // sequence relies on.
        answered_ = modal;
        waited_ = 0;
        // Turns null if the widget is deleted before the delayed answer runs, so neither it nor
        // the form is touched then.
        QPointer<QWidget> guard(modal);
        // Steps are used strictly in order: a dialog that matches a later step, but not the next
        // one, is treated as unexpected.
        if (next_ < steps_.size() && form->ClassName() == steps_[next_].FormClass) {
            // Copied out of the vector, because the answer runs after this tick has returned.
            auto answer = steps_[next_++].Answer;
            QTimer::singleShot(0, modal, [answer, form, guard] {
                if (guard) answer(form, guard.data());
            });
            return;
        }
        // A message box: its text, then OK.
        vcl::TComponent* message = form->FindComponent("Message");
        auto* label = dynamic_cast<vcl::TControl*>(message);
        std::printf("demo: message \"%s\": %s\n", form->Caption().c_str(),
                    label ? label->Caption().c_str() : "");
        QTimer::singleShot(0, modal, [guard] {
            if (!guard) return;
            if (auto* ok = guard->findChild<QAbstractButton*>("OK")) ok->click();
            else if (vcl::TCustomForm* f = vcl::FindForm(guard.data()))
                f->SetModalResult(vcl::mrCancel);
        });
        // An unexpected dialog without a message label counts as an error; a message box is merely
        // printed.
        if (!label) ++errors_;
    }

    QTimer timer_;
    std::vector<TDialogStep> steps_;
    std::size_t next_ = 0;
    // A QPointer, so that it clears when the dialog is deleted and a new dialog at the same
    // address is not mistaken for the old one.
    QPointer<QWidget> answered_;
    int waited_ = 0;
    int errors_ = 0;
};

void Click(QWidget* dialog, const char* button) {
    // Finds the button by object name. The click may block, as when it opens another modal dialog.
    // If the button is missing, the dialog stays up until Tick cancels it and counts an error.
    if (auto* b = dialog->findChild<QAbstractButton*>(button)) b->click();
    else std::printf("demo: no button %s\n", button);
}

void Type(QWidget* dialog, const char* edit, const std::string& text) {
    if (auto* e = dialog->findChild<QLineEdit*>(edit)) {
        // Selecting the old text first makes the insertion replace it instead of adding to it.
        e->selectAll();
        e->insert(QString::fromStdString(text));
    }
}

class TSnapshots {
public:
    explicit TSnapshots(std::string dir) : dir_(std::move(dir)) {}
    // Taking a name twice overwrites the file but lists it once, as happens with "main-window". A
    // failed write is counted and the session goes on.
    void Take(vcl::TCustomForm* form, const std::string& name) {
        const std::string file = (fs::path(dir_) / (name + ".png")).string();
        if (!vcl::RenderFormToPng(form, file)) {
            std::printf("demo: cannot write %s\n", file.c_str());
            ++errors_;
        } else if (std::find(files_.begin(), files_.end(), file) == files_.end()) {
            files_.push_back(file);
        }
    }
    const std::vector<std::string>& Files() const { return files_; }
    int Errors() const { return errors_; }

private:
    std::string dir_;
    std::vector<std::string> files_;
    int errors_ = 0;
};

void PrintListing(const vcl::TStringList& toc) {
    std::printf("%-36s %10s %10s %-16s %6s  %s\n", "Filename", "Expanded", "Compressed", "Date",
                "Ratio", "Volume");
    for (int i = 0; i < toc.Count(); ++i) {
        vcl::TStringList f;
        // Each listing line is a comma text, whose quoting lets a file name contain commas or
        // spaces.
        f.SetCommaText(toc.Strings(i));
        // Short lines give empty columns instead of an index past the end.
        auto field = [&](int n) { return n < f.Count() ? f.Strings(n) : std::string(); };
        std::printf("%-36s %10s %10s %-16s %6s  %s\n", field(0).c_str(), field(1).c_str(),
                    field(2).c_str(), field(3).c_str(), field(4).c_str(), field(5).c_str());
    }
}

void PrintFiles(const std::string& dir) {
    std::vector<std::string> files;
    std::error_code ec;
    // A folder that cannot be opened sets ec, and the loop then does not start.
    for (auto it = fs::recursive_directory_iterator(dir, ec);
         !ec && it != fs::recursive_directory_iterator(); ++it)
        if (it->is_regular_file()) files.push_back(fs::relative(it->path(), dir).string());
    // Directory iteration has no defined order; sorting keeps the printed output comparable
    // between runs.
    std::sort(files.begin(), files.end());
    for (const auto& f : files)
        std::printf("  %8ju  %s\n", static_cast<std::uintmax_t>(fs::file_size(fs::path(dir) / f)),
                    f.c_str());
}

}  // namespace

int RunDemoScript(TFormDemoMain* form, const TDemoPaths& paths) {
    int failures = 0;
    // Records a failure and carries on, so one run shows as many problems as possible; the exit
    // status is worked out at the end.
    auto check = [&](bool ok, const char* what) {
        if (!ok) {
            std::printf("demo: FAILED: %s\n", what);
            ++failures;
        }
    };
    fs::create_directories(paths.OutDir);
    // Leftovers would change the session: files in "extracted" would bring up the overwrite
    // question during the first extraction, where no step expects it.
    const std::string out = fs::absolute(paths.OutDir).lexically_normal().string();
    // Only the folders this session extracts into start afresh.
    for (const char* sub : {"extracted", "selected", "secret"}) fs::remove_all(fs::path(out) / sub);
    TSnapshots png(out);
    TDialogAnswerer answers;
    form->OnLog = [](const std::string& line) { std::printf("  | %s\n", line.c_str()); };
    bool captureProgress = false;
    form->OnComponentEvent = [&](const std::string& event) {
        // The progress dialog of the first extraction, as it last showed it.
        if (captureProgress && event == "OnProcessData" && FormVEKUnAPr)
            png.Take(FormVEKUnAPr, "progress");
    };
    form->Show();

    std::printf("== Listing %s\n", paths.Archive.c_str());
    form->SetArchive(paths.Archive);
    std::unique_ptr<vcl::TStringList> toc = form->ListArchive();
    check(toc && toc->Count() > 0, "the sample archive lists entries");
    if (toc) PrintListing(*toc);
    if (FormVEKUnACT && FormVEKUnACT->Visible()) png.Take(FormVEKUnACT, "comment");
    check(FormVEKUnACT && FormVEKUnACT->Visible(), "the archive comment is shown");
    png.Take(form, "main-window");

    std::printf("\n== Testing\n");
    // 128 is the end-of-archive code, the normal finish of a run, and not a failure.
    check(form->TestArchive() == 128, "the test run reaches the end of the archive");

    std::printf("\n== Extract all: choosing the folder (New Folder \"extracted\", then OK)\n");
    const std::string extracted = (fs::path(out) / "extracted").string();
    form->VEKFolderSelectDlg1->SetDefaultDirectory(out);
    // Three steps serve one ChooseFolder call: the browser opens and New Folder is pressed, the
    // nested dialog takes the path, then the browser is active again and gets its second answer.
    answers.Expect({"TVEKFSDlg", [&](vcl::TCustomForm* f, QWidget* w) {
                        png.Take(f, "folder-browser");
                        Click(w, "BitBtnNewFolder");
                    }});
    answers.Expect({"TFormVEKNFDlg", [&](vcl::TCustomForm* f, QWidget* w) {
                        Type(w, "EditNewFolderName", extracted);
                        png.Take(f, "new-folder");
                        Click(w, "BitBtn1");
                    }});
    answers.Expect(
        {"TVEKFSDlg", [&](vcl::TCustomForm*, QWidget* w) { Click(w, "BitBtnExtractTo"); }});
    std::string dest = form->ChooseFolder();
    // Compares the folders themselves and not their spelling, so differing forms of the same path
    // pass. The empty test comes first because equivalent needs existing paths.
    check(!dest.empty() && fs::equivalent(dest, extracted),
          "the folder browser returns the new folder");
    if (!dest.empty()) {
        captureProgress = true;
        check(form->ExtractAll(dest) == 128, "extract all reaches the end of the archive");
        captureProgress = false;
        PrintFiles(dest);

        std::printf("\n== Extract all again: the files exist (Overwrite All)\n");
        // A single step is queued for the whole run: the "Overwrite All" answer has to cover the
        // remaining files, since a second question would find no step.
        answers.Expect({"TFormVEKUnAFE", [&](vcl::TCustomForm* f, QWidget* w) {
                            png.Take(f, "file-exists");
                            Click(w, "BitBtn4");
                        }});
        check(form->ExtractAll(dest) == 128, "extract all over existing files");
    }

    std::printf("\n== Extract selected rows 2 and 8\n");
    const std::string selected = (fs::path(out) / "selected").string();
    fs::create_directories(selected);
    // Row 0 is the heading, so these are the second and eighth entries of the archive listed at
    // the start of the session.
    form->SelectRows({2, 8});
    std::vector<int> rows = form->SelectedRows();
    check(rows == std::vector<int>({2, 8}), "rows 2 and 8 are selected");
    form->ExtractRows(rows, selected);
    PrintFiles(selected);

    if (!paths.SecretArchive.empty()) {
        std::printf("\n== An encrypted archive: the password prompt\n");
        form->SetArchive(paths.SecretArchive);
        const std::string secret = (fs::path(out) / "secret").string();
        // No folder browser is involved in this part, so the script makes the destination itself.
        fs::create_directories(secret);
        answers.Expect({"TFormVEKUnAPa", [&](vcl::TCustomForm* f, QWidget* w) {
                            Type(w, "EditPwd", paths.SecretPassword);
                            png.Take(f, "password");
                            Click(w, "BitBtnOk");
                        }});
        check(form->ExtractAll(secret) == 128, "the encrypted archive extracts with its password");
        PrintFiles(secret);
        // Puts the sample archive back in the window before the final picture is taken.
        form->SetArchive(paths.Archive);
    }

    // Replaces the earlier picture of the same name, now with the log of the whole session.
    png.Take(form, "main-window");
    check(answers.AllAnswered(), "every expected dialog came up");
    // Dialog and picture errors are counted by their own objects and join the total here.
    failures += answers.Errors() + png.Errors();

    std::printf("\n== PNG files in %s\n", out.c_str());
    for (const auto& f : png.Files()) std::printf("  %s\n", fs::path(f).filename().c_str());
    std::printf("%s\n", failures ? "demo: some steps failed" : "demo: done");
    return failures ? 1 : 0;
}
