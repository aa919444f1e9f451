// PackageLoader: loads a component package the way the form designer does
// and reads what it puts on the palette.
//
//   vekpalette::TPackage p = vekpalette::LoadPackage("build/archive/libVEKUAPkg.so");
//   p.Description;              // "VEKUnACE", read from VEKUAPkg_Description
//   p.Classes[0].Page;          // "VEK 4", registered by VEKUAPkg_Register
//   QImage img = vekpalette::PaletteImage(p.Classes[0].Class);  // the TVEKUNACE bitmap
//
// The entry points are found by the package name, the library's file name
// without "lib" and extensions: <name>_Description and <name>_Register. The
// library stays loaded for the life of the process.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include <QImage>

#include "vcl/Classes.h"

namespace vekpalette {

struct TPaletteEntry {
    std::string Page;
    vcl::TComponentClass Class;
};

struct TPackage {
    std::string FileName;
    std::string Name;                    // "VEKUAPkg"
    std::string Description;             // "VEKUnACE"
    std::vector<TPaletteEntry> Classes;  // what its Register added
};

class ELoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "path/libVEKUAPkg.so.2.0.0" -> "VEKUAPkg".
std::string PackageName(const std::string& fileName);

// Loads the library, reads its description and runs its Register; raises
// ELoadError when it cannot be loaded or lacks either entry point.
TPackage LoadPackage(const std::string& fileName);

// The palette bitmap of a registered class from the loaded packages (a
// null image when none carries it).
QImage PaletteImage(const vcl::TComponentClass& cls);

// The number of colours an image uses: its colour table when it has one,
// else its distinct pixel values.
int ColourCount(const QImage& image);

}  // namespace vekpalette
