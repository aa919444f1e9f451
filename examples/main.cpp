// vekdemo: the demo host of the two packages.
//
//   vekdemo [ARCHIVE]                     a window (with a display)
//   vekdemo --headless [--out DIR] [ARCHIVE]
//
// With a display it is an ordinary window: Open picks an archive, List fills
// the grid, Test tests it, Extract All / Extract Selected extract into a
// folder chosen in the folder browser, and the log shows the component's
// events. Without a display (no DISPLAY or WAYLAND_DISPLAY), or with
// --headless, it runs the scripted session of DemoScript on the offscreen
// platform: on ARCHIVE, by default the bundled sample archive.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "DemoMain.h"
#include "DemoScript.h"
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
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--headless") == 0) {
            headless = true;
        } else if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
            paths.OutDir = argv[++i];
        } else if (argv[i][0] == '-' && std::strncmp(argv[i], "-platform", 9) != 0) {
            std::fprintf(stderr, "usage: vekdemo [--headless] [--out DIR] [ARCHIVE]\n");
            return 2;
        } else if (argv[i][0] != '-') {
            paths.Archive = argv[i];
            archiveGiven = true;
        }
    }
    if (headless) setenv("QT_QPA_PLATFORM", "offscreen", 1);

    vcl::TApplication app(argc, argv);
    app.SetTitle("VEK Demo");
    auto* form = new TFormDemoMain(&app);
    app.SetMainForm(form);
    if (headless) {
        if (archiveGiven)
            paths.SecretArchive.clear();  // the password step belongs to the sample session
        return RunDemoScript(form, paths);
    }
    if (archiveGiven) {
        form->SetArchive(paths.Archive);
        form->ListArchive();
    }
    form->Show();
    app.Run();
    return 0;
}
