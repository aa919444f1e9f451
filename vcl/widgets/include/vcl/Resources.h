// Resources: where a package's form layouts and bitmaps come from, and the
// language resource modules that replace them.
//
// A package is a shared library whose resources are compiled into it under
// ":/<package>/". When it is loaded it announces itself once (one object in
// its package source):
//
//   static vcl::TPackageModule module("VEKUAPkg", "VEKUnACE",
//                                     reinterpret_cast<const void*>(&VEKUAPkg_Register));
//
// That finds the library file the address lives in and looks beside it for a
// resource module for the user's language: <dir>/VEKUAPkg.<lang>.rcc, with
// <lang> taken from LC_ALL, else LC_MESSAGES, else LANG ("de_DE.UTF-8" tries
// "de_DE", then "de"; "C" and "POSIX" try none). A module found is
// registered under its own root, ":/lang/VEKUAPkg/...", so it does not
// compete with the built-in copy; ResolveResource looks there first and falls
// back to the built-in resource name by name, so a module may carry only the
// resources it changes. LoadFormLayout and the button glyphs go through
// ResolveResource.
//
//   std::string ui = vcl::ResolveResource(":/VEKUAPkg/VEKUnAFE.ui");
//   std::string bmp = vcl::FindBitmapResource("TVEKUNACE");  // ":/VEKUAPkg/TVEKUNACE"
#pragma once

#include <string>
#include <vector>

#include "vcl/vcl_export.h"

namespace vcl {

// The languages to look for, most specific first, from the environment.
VCL_API std::vector<std::string> ResourceLanguages();
// The same for one locale value ("de_DE.UTF-8@euro" -> de_DE, de).
VCL_API std::vector<std::string> LocaleLanguages(const std::string& locale);

// The resource module of a package beside its library for one of the
// languages, the first that exists, or "".
VCL_API std::string FindResourceModule(const std::string& libraryPath, const std::string& package,
                                       const std::vector<std::string>& languages);

// Registers a compiled resource file (.rcc) as the language module of a
// package (replacing an earlier one); false when it cannot be read.
VCL_API bool LoadResourceModule(const std::string& package, const std::string& rccPath);
VCL_API void UnloadResourceModule(const std::string& package);
// The module file in use for a package, or "".
VCL_API std::string ResourceModuleOf(const std::string& package);

// A Qt resource path (":/<package>/<name>") as the language module has it
// when it carries that resource, else unchanged. Other paths stay unchanged.
VCL_API std::string ResolveResource(const std::string& path);
// The bitmap resource of that name in the loaded packages, in the order they
// were loaded (resolved as above), or "" when none carries it.
VCL_API std::string FindBitmapResource(const std::string& name);

// The file of the shared object (library or executable) that holds address.
VCL_API std::string ModuleFileName(const void* address);

// A loaded package: name, description and library file.
struct VCL_API TPackageInfo {
    std::string Name;
    std::string Description;
    std::string FileName;
};
VCL_API std::vector<TPackageInfo> LoadedPackages();

// Announces a package while it is loaded, and loads its language module.
// Further objects of the same package name change nothing; the package
// goes with the last of them.
class VCL_API TPackageModule {
public:
    TPackageModule(const char* name, const char* description, const void* addressInside);
    ~TPackageModule();
    TPackageModule(const TPackageModule&) = delete;
    TPackageModule& operator=(const TPackageModule&) = delete;

private:
    std::string name_;
};

}  // namespace vcl
