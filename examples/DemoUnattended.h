// DemoUnattended: the demo on an archive with nobody in front of it, as a
// host that runs in a script would use TVEKUnACE. Interactive is off, so no
// window or message comes up; the password (if any) is the component's
// Password; errors arrive through OnError. It prints the archive comment,
// the entries, then tests the archive and extracts it into a folder.
//
//   int status = RunUnattended("backup.ace", "1234", "out/backup");
//   // 0: both runs reached the end of the archive with no error;
//   // otherwise 1, and the reason was printed to stderr
#pragma once

#include <string>

int RunUnattended(const std::string& archive, const std::string& password,
                  const std::string& destination);
