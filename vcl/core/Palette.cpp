// The component palette: pages of registered component classes.
#include <algorithm>

#include "vcl/Classes.h"

namespace vcl {

namespace {

// Keeps an ordered list of named pages, each holding component classes in the order they were
// registered. RegisterComponents fills it, the palette functions return copies of it, and the form
// reader finds classes to create through FindComponentClass.
struct Page {
    std::string name;
    std::vector<TComponentClass> classes;
};

std::vector<Page>& Pages() {
    // Built on first use, so registration can run during static initialisation of other units.
    static std::vector<Page> pages;
    return pages;
}

}  // namespace

void RegisterComponents(const std::string& page, const std::vector<TComponentClass>& classes) {
    auto& pages = Pages();
    auto it =
        std::find_if(pages.begin(), pages.end(), [&](const Page& p) { return p.name == page; });
    if (it == pages.end()) {
        pages.push_back(Page{page, {}});
        // push_back may move the pages, so the iterator is taken afresh.
        it = pages.end() - 1;
    }
    for (const auto& c : classes) {
        auto known = std::find_if(
            it->classes.begin(), it->classes.end(),
            [&](const TComponentClass& k) { return SameText(k.ClassName, c.ClassName); });
        // Within a page the first registration of a class name wins, ignoring case.
        if (known == it->classes.end()) it->classes.push_back(c);
    }
}

std::vector<std::string> PalettePages() {
    std::vector<std::string> names;
    for (const auto& p : Pages()) names.push_back(p.name);
    return names;
}

std::vector<TComponentClass> PaletteClasses(const std::string& page) {
    for (const auto& p : Pages())
        if (p.name == page) return p.classes;
    return {};
}

// The pointer refers to the stored entry, so it must not be kept across a later registration or
// ClearPalette.
const TComponentClass* FindComponentClass(const std::string& className) {
    for (const auto& p : Pages())
        for (const auto& c : p.classes)
            if (SameText(c.ClassName, className)) return &c;
    return nullptr;
}

void ClearPalette() { Pages().clear(); }

}  // namespace vcl
