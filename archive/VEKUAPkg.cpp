// VEKUAPkg: the package's description, its announcement to the package
// loader (which loads a language resource module beside the library when
// there is one) and the published properties of TVEKUnACE as the form
// designer stores them, and the palette registration.
#include "archive/VEKUAPkg.h"

#include "archive/VEKUnACE.h"
#include "vcl/Resources.h"
#include "vcl/Streaming.h"

extern "C" const char VEKUAPkg_Description[] = "VEKUnACE";

namespace {

// A secret: published, read from old form files, never written into one.
vcl::TPropertyInfo NotStored(vcl::TPropertyInfo p) {
    p.Stored = false;
    return p;
}

// Declaration order of the published settings; the events are not stored.
struct TPublishedTables {
    TPublishedTables() {
        vcl::RegisterPublishedProperties(
            "TVEKUnACE",
            {vcl::ComponentProperty<TVEKUnACE, vcl::TStringGrid>(
                 "DisplayGrid", &TVEKUnACE::DisplayGrid, &TVEKUnACE::SetDisplayGrid),
             vcl::BooleanProperty<TVEKUnACE>("ShowProgressDlg", &TVEKUnACE::ShowProgressDlg,
                                             &TVEKUnACE::SetShowProgressDlg, true),
             vcl::BooleanProperty<TVEKUnACE>("ShowCommentsDlg", &TVEKUnACE::ShowCommentsDlg,
                                             &TVEKUnACE::SetShowCommentsDlg, true),
             vcl::StringProperty<TVEKUnACE>("Version", &TVEKUnACE::Version, &TVEKUnACE::SetVersion),
             NotStored(vcl::StringProperty<TVEKUnACE>("Password", &TVEKUnACE::Password,
                                                      &TVEKUnACE::SetPassword, std::string())),
             vcl::BooleanProperty<TVEKUnACE>("Interactive", &TVEKUnACE::Interactive,
                                             &TVEKUnACE::SetInteractive, true)});
    }
    ~TPublishedTables() { vcl::UnregisterPublishedProperties("TVEKUnACE"); }
    TPublishedTables(const TPublishedTables&) = delete;
    TPublishedTables& operator=(const TPublishedTables&) = delete;
};

const TPublishedTables tables;
const vcl::TPackageModule module("VEKUAPkg", VEKUAPkg_Description,
                                 reinterpret_cast<const void*>(&VEKUAPkg_Register));

}  // namespace

// The palette: each unit's Register, and the package's, which runs them.

namespace VEKUnACE {

void Register() {
    vcl::RegisterComponents("VEK 4", {vcl::ComponentClass<TVEKUnACE>("TVEKUnACE", "TVEKUNACE")});
}

}  // namespace VEKUnACE

extern "C" void VEKUAPkg_Register() { VEKUnACE::Register(); }
