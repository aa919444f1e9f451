// Language resource modules: which languages are looked for, which module
// file is found, and a package loaded beside a module taking the module's
// layout and bitmap while keeping its own resources for the rest.
#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

#include "VclTest.h"
#include "vcl/Classes.h"
#include "vcl/Forms.h"
#include "vcl/Resources.h"

namespace fs = std::filesystem;

namespace {

// Sets or clears the locale variables for one test and restores them.
class LocaleEnv {
public:
    // All three variables are set or cleared for each test, so nothing from the locale of the
    // machine running it can show through. A null argument clears its variable.
    LocaleEnv(const char* lcAll, const char* lcMessages, const char* lang) {
        Put("LC_ALL", lcAll);
        Put("LC_MESSAGES", lcMessages);
        Put("LANG", lang);
    }
    ~LocaleEnv() {
        // Passes save = false, since saving here would append to saved_ while the loop walks it
        // and invalidate its iterators. An empty saved value is restored by unsetting, so a
        // variable that was set but empty before comes back as unset.
        for (const auto& [name, value] : saved_)
            Put(name.c_str(), value.empty() ? nullptr : value.c_str(), false);
    }
    LocaleEnv(const LocaleEnv&) = delete;
    LocaleEnv& operator=(const LocaleEnv&) = delete;

private:
    void Put(const char* name, const char* value, bool save = true) {
        if (save) {
            // The old value has to be copied into saved_ before setenv or unsetenv runs, because
            // the pointer from getenv may not outlive the change.
            const char* old = std::getenv(name);
            saved_.emplace_back(name, old ? old : "");
        }
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    std::vector<std::pair<std::string, std::string>> saved_;
};

using Langs = std::vector<std::string>;

TEST(ResourceLanguages, FromTheLocaleVariablesInTheirOrder) {
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        Langs expected;
    };
    // The first variable with a non-empty value decides alone: with LC_ALL "pt_BR.ISO-8859-1" the
    // Italian and German settings are not consulted. Encoding and modifier are cut off, and the
    // form with the territory comes before the bare language, giving pt_BR, pt. C and POSIX mean
    // no language at all and also stop the search, so POSIX in LC_ALL hides de_DE in LANG.
    const std::vector<Case> cases = {
        {nullptr, nullptr, "de_DE.UTF-8", {"de_DE", "de"}},
        {nullptr, nullptr, "fr", {"fr"}},
        {nullptr, "it_IT", "de_DE.UTF-8", {"it_IT", "it"}},
        {"pt_BR.ISO-8859-1", "it_IT", "de_DE", {"pt_BR", "pt"}},
        {"", "", "nl_BE@euro", {"nl_BE", "nl"}},  // empty counts as unset
        {nullptr, nullptr, "C.UTF-8", {}},
        {"POSIX", nullptr, "de_DE", {}},
        {nullptr, nullptr, nullptr, {}},
    };
    for (const auto& c : cases) {
        LocaleEnv env(c.lcAll, c.lcMessages, c.lang);
        EXPECT_EQ(vcl::ResourceLanguages(), c.expected)
            << (c.lcAll ? c.lcAll : "-") << " / " << (c.lcMessages ? c.lcMessages : "-") << " / "
            << (c.lang ? c.lang : "-");
    }
}

TEST(ResourceModules, TheMostSpecificModuleBesideTheLibrary) {
    const fs::path dir = fs::path(vcl::test::PngDir()).parent_path() / "resource-module-lookup";
    fs::remove_all(dir);
    fs::create_directories(dir);
    // No file of this name is created. The lookup is given just the path, and works from its
    // folder and the package name.
    const std::string lib = (dir / "libVEKUAPkg.so").string();
    struct Case {
        std::vector<std::string> files;  // beside the library
        Langs languages;
        std::string expected;  // file name, or "" for none
    };
    // A module for another territory is no substitute: de_AT does not serve a user asking for
    // de_DE, de.
    const std::vector<Case> cases = {
        {{"VEKUAPkg.de.rcc"}, {"de_DE", "de"}, "VEKUAPkg.de.rcc"},
        {{"VEKUAPkg.de.rcc", "VEKUAPkg.de_DE.rcc"}, {"de_DE", "de"}, "VEKUAPkg.de_DE.rcc"},
        {{"VEKUAPkg.de_AT.rcc"}, {"de_DE", "de"}, ""},
        {{"VEKFSPkg.de.rcc"}, {"de"}, ""},  // another package's module
        {{"VEKUAPkg.de.rcc"}, {}, ""},
    };
    for (const auto& c : cases) {
        // Emptied before every case, or the VEKUAPkg.de.rcc of an earlier one would be found where
        // "" is expected.
        for (const auto& e : fs::directory_iterator(dir)) fs::remove(e.path());
        for (const auto& f : c.files) std::ofstream(dir / f) << "x";
        std::string found = vcl::FindResourceModule(lib, "VEKUAPkg", c.languages);
        EXPECT_EQ(found.empty() ? "" : fs::path(found).filename().string(), c.expected)
            << c.files.front();
    }
    // The last case left VEKUAPkg.de.rcc on disk with the content "x", so the refusal comes from
    // what is in the file and not from its absence.
    EXPECT_FALSE(vcl::LoadResourceModule("VEKUAPkg", (dir / "VEKUAPkg.de.rcc").string()))
        << "not an rcc file";
    // A refused module must not be recorded as the package's module.
    EXPECT_EQ(vcl::ResourceModuleOf("VEKUAPkg"), "");
}

TEST(ResourceModules, APackageTakesTheModulesResourcesAndKeepsItsOwnForTheRest) {
    // A copy of the package with the module beside it, as installed for a
    // German user.
    const fs::path dir = fs::path(VEK_LANG_DIR) / "package";
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy_file(VEKUAPKG_FILE, dir / "libVEKUAPkg.so");
    fs::copy_file(VEK_LANG_MODULE, dir / "VEKUAPkg.de.rcc");

    // Has to stand before dlopen: the test makes no call of its own to load the module, so it is
    // picked while the library loads, from the locale in force then. de_DE.UTF-8 gives de_DE, then
    // de, and the second matches the file.
    LocaleEnv env("de_DE.UTF-8", nullptr, nullptr);
    void* lib = dlopen((dir / "libVEKUAPkg.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    EXPECT_EQ(vcl::ResourceModuleOf("VEKUAPkg"), (dir / "VEKUAPkg.de.rcc").string());
    // The module holds this layout, so the name is redirected below :/lang. The next layout is not
    // in it and keeps the package's own path.
    EXPECT_EQ(vcl::ResolveResource(":/VEKUAPkg/VEKUnAFE.ui"), ":/lang/VEKUAPkg/VEKUnAFE.ui");
    EXPECT_EQ(vcl::ResolveResource(":/VEKUAPkg/VEKUnACT.ui"), ":/VEKUAPkg/VEKUnACT.ui");
    const std::string bitmap = vcl::FindBitmapResource("TVEKUNACE");
    EXPECT_EQ(bitmap, ":/lang/VEKUAPkg/TVEKUNACE");
    QImage image(QString::fromStdString(bitmap));
    // An assertion, because reading a pixel makes sense only once the image has loaded at its full
    // size.
    ASSERT_EQ(image.size(), QSize(32, 32));
    EXPECT_EQ(image.pixelColor(16, 2), QColor(Qt::yellow)) << "the module's ground";

    auto* reg = reinterpret_cast<void (*)()>(dlsym(lib, "VEKUAPkg_Register"));
    ASSERT_NE(reg, nullptr);
    reg();
    const vcl::TComponentClass* cls = vcl::FindComponentClass("TVEKUnACE");
    ASSERT_NE(cls, nullptr);
    vcl::TComponent* ace = cls->Create(nullptr);
    std::vector<std::string> captions;
    for (int i = 0; i < ace->ComponentCount(); ++i)
        if (auto* form = dynamic_cast<vcl::TCustomForm*>(ace->Components(i)))
            captions.push_back(form->Caption());
    // Sorted so that the check does not depend on the order in which the component creates its
    // forms.
    std::sort(captions.begin(), captions.end());
    // One English and one German caption: the package's own layout and the module's are in use
    // side by side in one component.
    EXPECT_EQ(captions, (std::vector<std::string>{"ACE Comment", "Dateifehler"}));
    // Created without an owner, so the test has to free it.
    delete ace;
}

}  // namespace
