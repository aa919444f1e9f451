// A host with no person in front of it, built against the installed
// package: it tests and extracts an encrypted archive with Interactive off
// and the password given, tries a wrong password, and answers existing files
// through OnFileExists, then fails on purpose: an extraction into a folder
// that is not there and a test of a broken archive, each of which must end
// in OnError with its reason, never in an abort. It includes unace.h and
// calls the library (ACEErrorString) with nothing linked but the package.
// No window may come up at any point: a timer checks
// the top-level windows whenever the component pumps messages (and closes
// any that appeared, so a failure cannot hang), and a watchdog thread ends
// the process if a run never returns.
//
//   vek_unattended ARCHIVE PASSWORD OUTDIR
//
// Extracts into OUTDIR/extracted (checked against the archive's checksums
// by the caller), OUTDIR/wrong (must stay empty) and OUTDIR/existing.
// Exit status 0 when every check held.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "archive/VEKUnACE.h"
#include "unace.h"
#include "vcl/Forms.h"

namespace fs = std::filesystem;

namespace {

int failures = 0;

void Check(bool ok, const std::string& what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
    if (!ok) ++failures;
}

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

// The regular files below a folder, relative, sorted.
std::vector<std::string> Files(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) out.push_back(fs::relative(e.path(), dir).generic_string());
    std::sort(out.begin(), out.end());
    return out;
}

// Every top-level widget that is not one of those there at the start, or is
// visible, counts as a window the component put up.
class TWindowWatch {
public:
    TWindowWatch() {
        for (QWidget* w : QApplication::topLevelWidgets()) known_.insert(w);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
        timer_.start(1);
    }
    void Look() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (known_.count(w) && !w->isVisible()) continue;
            if (seen_.insert(w).second)
                std::printf("window: \"%s\" (%s)\n", w->windowTitle().toUtf8().constData(),
                            w->metaObject()->className());
            w->close();  // a modal one ends its loop, so the run goes on
        }
    }
    std::size_t Seen() {
        Look();
        return seen_.size();
    }

private:
    QTimer timer_;
    std::set<QWidget*> known_;
    std::set<QWidget*> seen_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: vek_unattended ARCHIVE PASSWORD OUTDIR\n");
        return 2;
    }
    const std::string archive = argv[1], password = argv[2];
    const fs::path out = argv[3];
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::seconds(120));
        std::fprintf(stderr, "watchdog: a run did not return within 120 s\n");
        _exit(3);
    }).detach();

    // Run with no DISPLAY and no QT_QPA_PLATFORM (env -i): the application
    // falls back to the offscreen platform by itself instead of aborting.
    vcl::TApplication app(argc, argv);
    auto* ace = new TVEKUnACE(nullptr);
    ace->SetInteractive(false);
    ace->SetPassword(password);
    std::vector<std::string> errors;
    ace->OnError = [&](vcl::TObject*, std::int32_t code, const std::string& message) {
        errors.push_back(std::to_string(code) + " " + message);
        std::printf("OnError %d: %s\n", code, message.c_str());
    };
    TWindowWatch watch;

    Check(ace->TestAllFiles(archive) == 128, "TestAllFiles with the password: 128");
    Check(errors.empty(), "no error while testing");

    const fs::path extracted = out / "extracted";
    fs::create_directories(extracted);
    Check(ace->ExtractAllFiles(archive, extracted.string()) == 128,
          "ExtractAllFiles with the password: 128");
    Check(errors.empty(), "no error while extracting");
    const std::vector<std::string> names = Files(extracted);
    Check(!names.empty(), "files extracted");

    // A wrong password: one error, the run stops with 131, nothing written.
    const fs::path wrong = out / "wrong";
    fs::create_directories(wrong);
    ace->SetPassword(password + "-wrong");
    errors.clear();
    Check(ace->ExtractAllFiles(archive, wrong.string()) == 131, "a wrong password: 131");
    Check(errors.size() == 1, "a wrong password: one OnError");
    Check(fs::is_empty(wrong), "a wrong password leaves no file");
    Check(ace->TestAllFiles(archive) == 131, "testing with a wrong password: 131");

    // Existing files: kept when the host says skip, replaced when it says
    // overwrite.
    ace->SetPassword(password);
    const fs::path existing = out / "existing";
    for (const std::string& n : names) {
        fs::create_directories((existing / n).parent_path());
        Write(existing / n, "what was there");
    }
    std::vector<std::string> asked;
    TFileExistsAction answer = faSkip;
    ace->OnFileExists = [&](vcl::TObject*, const std::string& name, TFileExistsAction& action) {
        asked.push_back(name);
        action = answer;
    };
    errors.clear();
    Check(ace->ExtractAllFiles(archive, existing.string()) == 128, "faSkip: 128");
    Check(asked.size() == names.size(), "faSkip: asked once a file");
    bool kept = true;
    for (const std::string& n : names) kept = kept && Read(existing / n) == "what was there";
    Check(kept, "faSkip: the files are kept");

    answer = faOverwrite;
    asked.clear();
    Check(ace->ExtractAllFiles(archive, existing.string()) == 128, "faOverwrite: 128");
    Check(asked.size() == names.size(), "faOverwrite: asked once a file");
    bool replaced = true;
    for (const std::string& n : names)
        replaced = replaced && Read(existing / n) == Read(extracted / n);
    Check(replaced, "faOverwrite: the files are replaced");
    Check(errors.empty(), "no error with existing files answered");

    // The entries as records, for a host that wants data.
    const std::vector<TVEKUnACEEntry> entries = ace->Entries(archive);
    bool allEncrypted = !entries.empty();
    for (const TVEKUnACEEntry& e : entries)
        if (!e.Directory) allEncrypted = allEncrypted && e.Encrypted;
    Check(allEncrypted, "Entries: every file is marked encrypted");

    // Failures: each one reaches OnError with its reason, the run returns
    // its code, and the program goes on.
    ace->OnFileExists = nullptr;
    const fs::path missing = out / "no" / "such" / "folder";
    errors.clear();
    Check(ace->ExtractAllFiles(archive, missing.string()) == 5,
          "an extraction into a missing folder: 5");
    Check(errors.size() == 1 && errors[0] == "5 destination folder missing: " + missing.string(),
          "the missing folder is named in OnError");
    const fs::path broken = out / "broken.ace";
    Write(broken, Read(archive).substr(0, 60));  // the main header, cut
    errors.clear();
    const std::int32_t code = ace->TestAllFiles(broken.string());
    Check(code == 5, "a broken archive: 5 (" + std::to_string(code) + ")");
    Check(errors.size() == 1 && errors[0].rfind("5 ", 0) == 0 &&
              errors[0].find(broken.string()) != std::string::npos &&
              errors[0].find(ACEErrorString(ACE_END_ARCHIVE)) == std::string::npos,
          "the broken archive is named in OnError with the library's reason");
    Check(std::string(ACEErrorString(ACE_ERR_CRC)).find("CRC") != std::string::npos,
          "ACEErrorString links through the package");

    Check(watch.Seen() == 0, "no window came up");
    delete ace;
    std::printf("%s\n", failures ? "unattended: FAILED" : "unattended: ok");
    return failures ? 1 : 0;
}
