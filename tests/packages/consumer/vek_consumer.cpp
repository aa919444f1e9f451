// Creates both components from the installed packages, lists an archive
// into a grid and prints what it got, and the components as the form
// designer would store them. Exit status 1 when something is off.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "archive/VEKUnACE.h"
#include "folderselect/VEKFSDlg.h"
#include "vcl/Classes.h"
#include "vcl/Forms.h"
#include "vcl/Grids.h"
#include "vcl/Streaming.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vek_consumer ARCHIVE\n");
        return 2;
    }
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    vcl::TApplication app(argc, argv);
    auto* form = new vcl::TForm(&app);
    form->SetName("Host");
    auto* grid = new vcl::TStringGrid(form);
    grid->SetName("StringGrid1");
    grid->SetParent(form);
    auto* ace = new TVEKUnACE(form);
    ace->SetName("VEKUnACE1");
    ace->SetDisplayGrid(grid);
    ace->SetShowCommentsDlg(false);
    auto* folders = new TVEKFolderSelectDlg(form);
    folders->SetName("VEKFolderSelectDlg1");

    bool ok = ace->IsValidArchive(argv[1]);
    std::unique_ptr<vcl::TStringList> toc = ace->RetrieveHeaderList(argv[1]);
    std::printf("valid: %s, entries: %d, grid rows: %d\n", ok ? "yes" : "no", toc->Count(),
                grid->RowCount());
    for (int i = 0; i < toc->Count(); ++i) std::printf("  %s\n", toc->Strings(i).c_str());
    std::printf("%s", vcl::WriteComponentText(form).c_str());
    std::printf("folder dialog: \"%s\" %dx%d\n", folders->Caption().c_str(), folders->Width(),
                folders->Height());
    bool good = ok && toc->Count() > 0 && grid->RowCount() == toc->Count() + 1 &&
                folders->Caption() == "Select a Folder";
    delete form;
    return good ? 0 : 1;
}
