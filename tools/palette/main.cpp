// vekpalette: shows what component packages put on the form designer's
// palette.
//
//   vekpalette [-o DIR] PACKAGE...
//
// Loads each package library as the designer does, prints its description,
// then every palette page with its classes, each with the package it came
// from and its palette bitmap, which it writes to DIR/<BITMAP>.png (default
// DIR: the current folder). Exit status 1 when a package cannot be loaded or
// a class has no bitmap.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <QDir>
#include <QString>

#include "PackageLoader.h"
#include "vcl/SysUtils.h"

int main(int argc, char** argv) {
    std::string outDir = ".";
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
            outDir = argv[++i];
        } else if (argv[i][0] == '-') {
            std::fprintf(stderr, "usage: vekpalette [-o DIR] PACKAGE...\n");
            return 2;
        } else {
            files.push_back(argv[i]);
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: vekpalette [-o DIR] PACKAGE...\n");
        return 2;
    }

    int status = 0;
    std::map<std::string, std::string> packageOf;  // class -> package
    std::vector<std::string> pages;
    std::map<std::string, std::vector<vekpalette::TPaletteEntry>> byPage;
    for (const auto& f : files) {
        try {
            vekpalette::TPackage p = vekpalette::LoadPackage(f);
            std::printf("Package %s (%s): \"%s\"\n", p.Name.c_str(), f.c_str(),
                        p.Description.c_str());
            for (const auto& e : p.Classes) {
                if (!byPage.count(e.Page)) pages.push_back(e.Page);
                byPage[e.Page].push_back(e);
                packageOf[e.Class.ClassName] = p.Name;
            }
        } catch (const vekpalette::ELoadError& e) {
            std::fprintf(stderr, "vekpalette: %s\n", e.what());
            status = 1;
        }
    }

    QDir().mkpath(QString::fromStdString(outDir));
    for (const auto& page : pages) {
        std::printf("Page \"%s\"\n", page.c_str());
        for (const auto& e : byPage[page]) {
            const auto& c = e.Class;
            QImage image = vekpalette::PaletteImage(c);
            if (image.isNull()) {
                std::printf("  %s (%s): no bitmap %s\n", c.ClassName.c_str(),
                            packageOf[c.ClassName].c_str(), c.BitmapResource.c_str());
                status = 1;
                continue;
            }
            const std::string png =
                vcl::IncludeTrailingPathDelimiter(outDir) + c.BitmapResource + ".png";
            bool saved = image.save(QString::fromStdString(png), "PNG");
            std::printf("  %s (%s): bitmap %s, %dx%d, %d colours -> %s%s\n", c.ClassName.c_str(),
                        packageOf[c.ClassName].c_str(), c.BitmapResource.c_str(), image.width(),
                        image.height(), vekpalette::ColourCount(image), png.c_str(),
                        saved ? "" : " (not written)");
            if (!saved) status = 1;
        }
    }
    return status;
}
