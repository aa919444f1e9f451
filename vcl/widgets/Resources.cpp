// Resources: language resource modules beside the package libraries, and
// the lookup that prefers them over the resources built into a package.
#include "vcl/Resources.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include <QFileInfo>
#include <QResource>
#include <QString>

#include "vcl/SysUtils.h"

namespace vcl {

namespace {

// Where the language modules are mapped: ":/lang/<package>/...".
constexpr const char* kModuleRoot = "/lang";

// State shared by the functions below. A path gets into modules after Qt has accepted the file,
// and the same path is needed later to unregister it.
struct Registry {
    std::vector<TPackageInfo> packages;          // load order
    std::map<std::string, std::string> modules;  // package -> .rcc file
    std::map<std::string, int> announced;        // package -> live TPackageModule objects
};

// Built on first use, so a TPackageModule constructed during static initialisation finds it ready
// whatever the order of the source files.
Registry& Reg() {
    static Registry r;
    return r;
}

bool ResourceExists(const std::string& path) {
    return QResource(QString::fromStdString(path)).isValid();
}

// The package of ":/<package>/<rest>", or "".
std::string PackageOf(const std::string& path) {
    // ":/Std/OPEN" has its second slash at index 5, so the package is the three characters from
    // index 2, "Std". ":/Std" has no second slash and gives "".
    if (path.rfind(":/", 0) != 0) return {};
    std::size_t end = path.find('/', 2);
    return end == std::string::npos ? std::string() : path.substr(2, end - 2);
}

}  // namespace

// Most specific name first: "de_DE.UTF-8@euro" loses its modifier, then its code set, and gives
// {"de_DE", "de"}. "C.UTF-8" shrinks to "C" and gives an empty list, which means the built-in
// resources.
std::vector<std::string> LocaleLanguages(const std::string& locale) {
    std::string lang = locale;
    lang = lang.substr(0, lang.find('@'));  // modifier
    lang = lang.substr(0, lang.find('.'));  // code set
    if (lang.empty() || lang == "C" || lang == "POSIX") return {};
    std::vector<std::string> out{lang};
    std::size_t cut = lang.find_first_of("_-");
    // The test for a cut above 0 keeps a name such as "_DE" from adding an empty language.
    if (cut != std::string::npos && cut > 0) out.push_back(lang.substr(0, cut));
    return out;
}

// The first variable that is set and not empty decides alone: LC_ALL=C gives no languages even
// when LANG is de_DE.
std::vector<std::string> ResourceLanguages() {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) return LocaleLanguages(v);
    }
    return {};
}

// Looks in the library's own directory, in the order of the languages. Package Std with {"de_DE",
// "de"} tries Std.de_DE.rcc before Std.de.rcc; "" means neither is there.
std::string FindResourceModule(const std::string& libraryPath, const std::string& package,
                               const std::vector<std::string>& languages) {
    const std::string dir = IncludeTrailingPathDelimiter(ExtractFileDir(libraryPath));
    for (const auto& lang : languages) {
        std::string candidate = dir + package + "." + lang + ".rcc";
        if (FileExists(candidate)) return candidate;
    }
    return {};
}

// A package has at most one module, so the old one goes first. If Qt then refuses the new file,
// the package is left with none.
bool LoadResourceModule(const std::string& package, const std::string& rccPath) {
    UnloadResourceModule(package);
    if (!QResource::registerResource(QString::fromStdString(rccPath),
                                     QString::fromLatin1(kModuleRoot)))
        return false;
    Reg().modules[package] = rccPath;
    return true;
}

void UnloadResourceModule(const std::string& package) {
    auto& modules = Reg().modules;
    auto it = modules.find(package);
    if (it == modules.end()) return;
    // File and root must be the pair used for registering, or Qt does not find the registration.
    QResource::unregisterResource(QString::fromStdString(it->second),
                                  QString::fromLatin1(kModuleRoot));
    modules.erase(it);
}

std::string ResourceModuleOf(const std::string& package) {
    auto it = Reg().modules.find(package);
    return it == Reg().modules.end() ? std::string() : it->second;
}

// With a module loaded, ":/Std/OPEN" becomes ":/lang/Std/OPEN". A resource the module does not
// hold falls back to the original path, so a module may translate just part of a package.
std::string ResolveResource(const std::string& path) {
    const std::string package = PackageOf(path);
    if (package.empty() || !Reg().modules.count(package)) return path;
    std::string candidate = ":" + std::string(kModuleRoot) + path.substr(1);
    return ResourceExists(candidate) ? candidate : path;
}

// Packages are asked in load order, so the first one that has the name wins.
std::string FindBitmapResource(const std::string& name) {
    for (const auto& p : Reg().packages) {
        std::string path = ResolveResource(":/" + p.Name + "/" + name);
        if (ResourceExists(path)) return path;
    }
    return {};
}

// The loader may report a relative name, hence the conversion to an absolute path.
std::string ModuleFileName(const void* address) {
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname) return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteFilePath().toStdString();
}

std::vector<TPackageInfo> LoadedPackages() { return Reg().packages; }

// Several objects may announce the same package. The first records it and loads its language
// module; the others just raise the count.
TPackageModule::TPackageModule(const char* name, const char* description, const void* addressInside)
    : name_(name) {
    if (Reg().announced[name_]++ > 0) return;  // announced once per package
    TPackageInfo info{name, description, ModuleFileName(addressInside)};
    auto& packages = Reg().packages;
    packages.push_back(info);
    std::string module = FindResourceModule(info.FileName, name_, ResourceLanguages());
    if (!module.empty()) LoadResourceModule(name_, module);
}

// The last object of a package undoes what the first one did. The counter entry goes too, so a
// later object announces the package afresh.
TPackageModule::~TPackageModule() {
    if (--Reg().announced[name_] > 0) return;
    Reg().announced.erase(name_);
    UnloadResourceModule(name_);
    auto& packages = Reg().packages;
    packages.erase(std::remove_if(packages.begin(), packages.end(),
                                  [&](const TPackageInfo& p) { return p.Name == name_; }),
                   packages.end());
}

}  // namespace vcl
