// PackageLoader: dlopen, the two entry points, and the palette's difference
// before and after Register.
#include "PackageLoader.h"

#include <dlfcn.h>

#include <algorithm>
#include <set>

#include <QString>

#include "vcl/Resources.h"
#include "vcl/SysUtils.h"

namespace vekpalette {

namespace {

// Loads component libraries and finds out what each adds to a palette shared by the whole process.
// LoadPackage takes a snapshot of the page and class pairs, runs the library's register function
// and keeps the pairs that are new. A package whose classes are already registered therefore
// yields an empty list. The image functions then work on the classes found.
std::set<std::pair<std::string, std::string>> PaletteNow() {
    std::set<std::pair<std::string, std::string>> now;
    for (const auto& page : vcl::PalettePages())
        for (const auto& c : vcl::PaletteClasses(page)) now.insert({page, c.ClassName});
    return now;
}

}  // namespace

std::string PackageName(const std::string& fileName) {
    std::string name = vcl::ExtractFileName(fileName);
    if (name.rfind("lib", 0) == 0) name = name.substr(3);
    // Cuts at the first dot, so version numbers after ".so" go too; a name without a dot stays
    // whole.
    return name.substr(0, name.find('.'));
}

TPackage LoadPackage(const std::string& fileName) {
    TPackage p;
    p.FileName = fileName;
    p.Name = PackageName(fileName);
    // A path without a folder would make dlopen search the library path.
    const std::string path = fileName.find('/') == std::string::npos ? "./" + fileName : fileName;
    // RTLD_NOW makes unresolved functions fail here and not later inside reg(). RTLD_LOCAL keeps
    // the library's symbols from serving libraries loaded after it.
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) throw ELoadError("cannot load package " + fileName + ": " + dlerror());
    auto* description = static_cast<const char*>(dlsym(lib, (p.Name + "_Description").c_str()));
    auto* reg = reinterpret_cast<void (*)()>(dlsym(lib, (p.Name + "_Register").c_str()));
    // Both entry points are checked before reg() runs, so a package lacking one registers nothing
    // through it.
    if (!description || !reg)
        throw ELoadError("package " + fileName + " has no " + p.Name +
                         (description ? "_Register" : "_Description"));
    p.Description = description;

    const auto before = PaletteNow();
    reg();
    for (const auto& page : vcl::PalettePages())
        for (const auto& c : vcl::PaletteClasses(page))
            if (!before.count({page, c.ClassName})) p.Classes.push_back(TPaletteEntry{page, c});
    return p;
}

QImage PaletteImage(const vcl::TComponentClass& cls) {
    const std::string path = vcl::FindBitmapResource(cls.BitmapResource);
    return path.empty() ? QImage() : QImage(QString::fromStdString(path));
}

int ColourCount(const QImage& image) {
    if (image.isNull()) return 0;
    // Counts the table's entries, including those no pixel uses.
    if (image.colorCount() > 0) return image.colorCount();
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y));
    return static_cast<int>(colours.size());
}

}  // namespace vekpalette
