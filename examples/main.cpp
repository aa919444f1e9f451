// vekdemo: the demo host of the two packages.
//
//   vekdemo [ARCHIVE]                                  a window (with a display)
//   vekdemo --headless [--out DIR]                     the scripted session
//   vekdemo --headless [--out DIR] [--password PW] ARCHIVE   one archive, unattended
//
// With a display it is an ordinary window: Open (or dropping a file on the
// window, or Recent) picks an archive, List fills the grid, Test tests it,
// Extract All / Extract Selected extract into a folder chosen in the folder
// browser, the log shows the component's events and the status bar the last
// run's result. Without a display (no DISPLAY or WAYLAND_DISPLAY), or with
// --headless, it runs on the offscreen platform: with no ARCHIVE the
// scripted session of DemoScript on the bundled sample archive (PNGs of
// every window into DIR); with ARCHIVE an unattended test and extraction
// (DemoUnattended) into DIR/<archive name>-extracted, exit status 0 when both runs
// reached the end of the archive, 1 with the reason on stderr otherwise.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "DemoMain.h"
#include "DemoScript.h"
#include "DemoUnattended.h"
#include "vcl/Forms.h"

namespace {

bool HaveDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

}  // namespace

int main(int argc, char** argv) {
    bool headless = !HaveDisplay();
    TDemoPaths paths{VEK_DEMO_SAMPLE, VEK_DEMO_SECRET, VEK_DEMO_SECRET_PASSWORD, "demo-png"};
    bool archiveGiven = false;
    std::string password;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--headless") == 0) {
            headless = true;
        } else if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
            paths.OutDir = argv[++i];
        } else if (std::strcmp(argv[i], "--password") == 0 && i + 1 < argc) {
            password = argv[++i];
        } else if (argv[i][0] == '-' && std::strncmp(argv[i], "-platform", 9) != 0) {
            std::fprintf(stderr,
                         "usage: vekdemo [--headless] [--out DIR] [--password PW] [ARCHIVE]\n");
            return 2;
        } else if (argv[i][0] != '-') {
            paths.Archive = argv[i];
            archiveGiven = true;
        }
    }
    if (headless) setenv("QT_QPA_PLATFORM", "offscreen", 1);

    vcl::TApplication app(argc, argv);
    app.SetTitle("VEK Demo");
    if (headless && archiveGiven) {
        const std::string name = std::filesystem::path(paths.Archive).filename().string();
        return RunUnattended(
            paths.Archive, password,
            (std::filesystem::path(paths.OutDir) / (name + "-extracted")).string());
    }
    auto* form = new TFormDemoMain(&app);
    app.SetMainForm(form);
    if (headless) return RunDemoScript(form, paths);
    form->VEKUnACE1->SetPassword(password);
    form->RestoreWindowState();
    form->Show();  // first, so that the archive's comment window comes up above it
    if (archiveGiven) form->OpenArchive(paths.Archive);
    app.Run();
    return 0;
}
