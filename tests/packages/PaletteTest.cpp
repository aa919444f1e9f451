// The packages as a form designer meets them: exported names, descriptions,
// the palette after Register and the palette bitmaps.
#include <dlfcn.h>

#include <string>
#include <vector>

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

#include "PackageLoader.h"
#include "VclTest.h"
#include "archive/VEKUAPkg.h"
#include "archive/VEKUnACE.h"
#include "archive/VEKUnAPr.h"
#include "folderselect/VEKFSDlg.h"
#include "folderselect/VEKFSPkg.h"
#include "vcl/Classes.h"
#include "vcl/Resources.h"

namespace {

struct ExportedName {
    const char* library;
    const char* symbol;
};

// Looks the names up at run time as strings, so a symbol that is compiled but not exported fails
// here.
TEST(PackageExports, EveryPublicNameIsInItsLibrary) {
    // dlsym knows only linker names, so the two C++ functions appear in mangled form, where each 8
    // is the length of the name after it. The other names are looked up just as they are written.
    const std::vector<ExportedName> names = {
        {VEKUAPKG_FILE, "ACECancelProcess"},
        {VEKUAPKG_FILE, "RARCancelProcess"},
        {VEKUAPKG_FILE, "ZIPCancelProcess"},
        {VEKUAPKG_FILE, "FormVEKUnAPr"},
        {VEKUAPKG_FILE, "RefVEKUnACE"},
        {VEKUAPKG_FILE, "FormVEKUnACT"},
        {VEKUAPKG_FILE, "FormVEKUnAFE"},
        {VEKUAPKG_FILE, "FormVEKUnAPa"},
        {VEKUAPKG_FILE, "VEKUAPkg_Register"},
        {VEKUAPKG_FILE, "VEKUAPkg_Description"},
        {VEKUAPKG_FILE, "_ZN8VEKUnACE8RegisterEv"},  // VEKUnACE::Register()
        {VEKFSPKG_FILE, "FormVEKNFDlg"},
        {VEKFSPKG_FILE, "VEKFSPkg_Register"},
        {VEKFSPKG_FILE, "VEKFSPkg_Description"},
        {VEKFSPKG_FILE, "_ZN8Vekfsdlg8RegisterEv"},  // Vekfsdlg::Register()
    };
    for (const auto& n : names) {
        // RTLD_NOLOAD loads nothing: it gives a handle only if the library is already in the
        // process, and null otherwise. The handle still adds a reference, which dlclose takes
        // back.
        void* lib = dlopen(n.library, RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(lib, nullptr) << n.library;
        EXPECT_NE(dlsym(lib, n.symbol), nullptr) << n.symbol << " in " << n.library;
        dlclose(lib);
    }
}

TEST(PackageExports, ExportedVariablesAreTheOnesTheHostSees) {
    void* lib = dlopen(VEKUAPKG_FILE, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(lib, nullptr);
    // Comparing addresses proves that program and library share one variable. With two copies, a
    // value set by the host would never reach the library.
    EXPECT_EQ(dlsym(lib, "ACECancelProcess"), static_cast<void*>(&ACECancelProcess));
    EXPECT_EQ(dlsym(lib, "RefVEKUnACE"), static_cast<void*>(&RefVEKUnACE));
    dlclose(lib);
}

TEST(PackageDescription, EachPackageNamesItsComponent) {
    EXPECT_STREQ(VEKUAPkg_Description, "VEKUnACE");
    EXPECT_STREQ(VEKFSPkg_Description, "VEKFolderSelectDlg");
    std::vector<std::string> names;
    // Name and description are joined so that one search checks the pair, for example
    // "VEKUAPkg=VEKUnACE". A search is used because other packages may be loaded too.
    for (const auto& p : vcl::LoadedPackages()) names.push_back(p.Name + "=" + p.Description);
    EXPECT_NE(std::find(names.begin(), names.end(), "VEKUAPkg=VEKUnACE"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "VEKFSPkg=VEKFolderSelectDlg"), names.end());
}

TEST(PaletteRegistration, BothPackagesFillPageVek4) {
    // The palette is shared by the whole process, so it is emptied first. The order of the calls
    // below decides which class is classes[0] and which is classes[1].
    vcl::ClearPalette();
    VEKUAPkg_Register();
    VEKFSPkg_Register();
    VEKUAPkg_Register();  // a second registration adds nothing
    ASSERT_EQ(vcl::PalettePages(), std::vector<std::string>{"VEK 4"});
    std::vector<vcl::TComponentClass> classes = vcl::PaletteClasses("VEK 4");
    ASSERT_EQ(classes.size(), 2u);
    EXPECT_EQ(classes[0].ClassName, "TVEKUnACE");
    EXPECT_EQ(classes[0].BitmapResource, "TVEKUNACE");
    EXPECT_EQ(classes[1].ClassName, "TVEKFolderSelectDlg");
    EXPECT_EQ(classes[1].BitmapResource, "TVEKFOLDERSELECTDLG");

    // What the designer drops on a form is the real class.
    vcl::TComponent owner(nullptr);
    // Creating through the palette entry shows that it makes the right class and passes the owner
    // on, which then counts both components.
    vcl::TComponent* ace = classes[0].Create(&owner);
    vcl::TComponent* dlg = classes[1].Create(&owner);
    EXPECT_NE(dynamic_cast<TVEKUnACE*>(ace), nullptr);
    EXPECT_NE(dynamic_cast<TVEKFolderSelectDlg*>(dlg), nullptr);
    EXPECT_EQ(owner.ComponentCount(), 2);
}

TEST(PaletteBitmaps, ThirtyTwoSquareSixteenColoursBlackOnWhite) {
    for (const char* name : {"TVEKUNACE", "TVEKFOLDERSELECTDLG"}) {
        SCOPED_TRACE(name);
        std::string path = vcl::FindBitmapResource(name);
        ASSERT_FALSE(path.empty());
        QImage image(QString::fromStdString(path));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.width(), 32);
        EXPECT_EQ(image.height(), 32);
        EXPECT_EQ(vekpalette::ColourCount(image), 16);
        // Only exact white and exact black are counted. White must fill more than 512 of the 1024
        // pixels, while 41 black ones are enough for the lettering.
        int white = 0, black = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                QColor c = image.pixelColor(x, y);
                if (c == Qt::white) ++white;
                if (c == Qt::black) ++black;
            }
        EXPECT_GT(white, 32 * 32 / 2) << "a white ground";
        EXPECT_GT(black, 40) << "black lettering";
    }
    EXPECT_EQ(vcl::FindBitmapResource("TNOSUCHCLASS"), "");
}

TEST(PackageLoader, LoadsAPackageByPathAsTheDesignerDoes) {
    // Removes classes registered by earlier tests, so the single class expected below has to come
    // from loading this package.
    vcl::ClearPalette();
    vekpalette::TPackage p = vekpalette::LoadPackage(VEKFSPKG_FILE);
    EXPECT_EQ(p.Name, "VEKFSPkg");
    EXPECT_EQ(p.Description, "VEKFolderSelectDlg");
    ASSERT_EQ(p.Classes.size(), 1u);
    EXPECT_EQ(p.Classes[0].Page, "VEK 4");
    EXPECT_EQ(p.Classes[0].Class.ClassName, "TVEKFolderSelectDlg");
    EXPECT_EQ(vekpalette::PaletteImage(p.Classes[0].Class).size(), QSize(32, 32));
}

TEST(PackageLoader, RefusesWhatIsNoPackage) {
    struct Case {
        const char* file;
        const char* message;
    };
    // The first two fail because there is no file to load. The last one does load, and is refused
    // only because it lacks the description symbol built from its name.
    const std::vector<Case> cases = {
        {"/nonexistent/libVEKUAPkg.so", "cannot load package"},
        {VEKUAPKG_FILE ".missing", "cannot load package"},
        {VCL_CORE_FILE, "has no vcl_core_Description"},  // a library, but no package
    };
    for (const auto& c : cases) {
        try {
            vekpalette::LoadPackage(c.file);
            // Reached only if no exception was thrown. An exception of another type is not caught
            // below and fails the test as well.
            ADD_FAILURE() << c.file << " loaded";
        } catch (const vekpalette::ELoadError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // The folder, the leading "lib" and everything from ".so" on are dropped, version numbers
    // included. A name without "lib" loses only its ending.
    EXPECT_EQ(vekpalette::PackageName("/a/b/libVEKUAPkg.so.2.0.0"), "VEKUAPkg");
    EXPECT_EQ(vekpalette::PackageName("VEKFSPkg.so"), "VEKFSPkg");
}

}  // namespace
