// DemoScript: the demo without a display. It drives the main window on the
// bundled sample archive as a user would, answers the dialogs that come up
// through their buttons, prints the listing and the event log, and writes a
// PNG of the main window and of each dialog into a folder.
//
//   TDemoPaths paths{"build/samples/sample.ace", "build/examples/secret.ace", "out"};
//   int status = RunDemoScript(mainForm, paths);   // 0 when every step worked
#pragma once

#include <string>

class TFormDemoMain;

struct TDemoPaths {
    std::string Archive;        // listed, tested and extracted
    std::string SecretArchive;  // an encrypted one, for the password prompt ("" to skip)
    std::string SecretPassword;
    std::string OutDir;  // PNG files and extracted folders
};

int RunDemoScript(TFormDemoMain* form, const TDemoPaths& paths);
