// VEKFSPkg: the package's description, its announcement to the package
// loader (which loads a language resource module beside the library when
// there is one) and the published properties of TVEKFolderSelectDlg as the
// form designer stores them, and the palette registration.
#include "folderselect/VEKFSPkg.h"

#include "folderselect/VEKFSDlg.h"
#include "vcl/Forms.h"
#include "vcl/Resources.h"
#include "vcl/Streaming.h"

extern "C" const char VEKFSPkg_Description[] = "VEKFolderSelectDlg";

namespace {

using C = TVEKFolderSelectDlg;

// Declaration order; none of them declares a default, so all are stored.
struct TPublishedTables {
    TPublishedTables() {
        vcl::RegisterPublishedProperties(
            "TVEKFolderSelectDlg",
            {vcl::StringProperty<C>("DefaultDirectory", &C::DefaultDirectory,
                                    &C::SetDefaultDirectory),
             vcl::StringProperty<C>("NewFolderName", &C::NewFolderName, &C::SetNewFolderName),
             vcl::BooleanProperty<C>("SingleClick", &C::SingleClick, &C::SetSingleClick),
             vcl::StringProperty<C>("Version", &C::Version, &C::SetVersion),
             vcl::SetProperty<C, vcl::TBorderIcon>("BorderIcons", &C::BorderIcons,
                                                   &C::SetBorderIcons,
                                                   vcl::NameList(vcl::BorderIconNames)),
             vcl::EnumerationProperty<C, vcl::TFormBorderStyle>(
                 "BorderStyle", &C::BorderStyle, &C::SetBorderStyle,
                 vcl::NameList(vcl::FormBorderStyleNames)),
             vcl::IntegerProperty<C>("BorderWidth", &C::BorderWidth, &C::SetBorderWidth),
             vcl::StringProperty<C>("Caption", &C::Caption, &C::SetCaption),
             vcl::EnumerationProperty<C, vcl::TFormStyle>(
                 "FormStyle", &C::FormStyle, &C::SetFormStyle, vcl::NameList(vcl::FormStyleNames)),
             vcl::IntegerProperty<C>("Height", &C::Height, &C::SetHeight),
             vcl::EnumerationProperty<C, vcl::TPosition>("Position", &C::Position, &C::SetPosition,
                                                         vcl::NameList(vcl::PositionNames)),
             vcl::IntegerProperty<C>("Width", &C::Width, &C::SetWidth)});
    }
    ~TPublishedTables() { vcl::UnregisterPublishedProperties("TVEKFolderSelectDlg"); }
    TPublishedTables(const TPublishedTables&) = delete;
    TPublishedTables& operator=(const TPublishedTables&) = delete;
};

const TPublishedTables tables;
const vcl::TPackageModule module("VEKFSPkg", VEKFSPkg_Description,
                                 reinterpret_cast<const void*>(&VEKFSPkg_Register));

}  // namespace

// The palette: each unit's Register, and the package's, which runs them.

namespace Vekfsdlg {

void Register() {
    vcl::RegisterComponents("VEK 4", {vcl::ComponentClass<TVEKFolderSelectDlg>(
                                         "TVEKFolderSelectDlg", "TVEKFOLDERSELECTDLG")});
}

}  // namespace Vekfsdlg

extern "C" void VEKFSPkg_Register() { Vekfsdlg::Register(); }
