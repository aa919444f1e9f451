// volumes.cpp - names of the volumes of a set: NAME.ace, NAME.c00, NAME.c01,
// ..., NAME.c99, NAME.100, ... (upper case when the first volume's
// extension is upper case).
#include "acewriter.h"

#include <cctype>
#include <cstdio>

namespace acewriter {

std::string volumeName(const std::string& first, unsigned index) {
    if (index == 0) return first;
    const std::size_t slash = first.find_last_of('/');
    std::size_t dot = first.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = first.size();
    bool upper = dot < first.size();
    for (std::size_t i = dot + 1; i < first.size(); ++i)
        if (std::islower(static_cast<unsigned char>(first[i]))) upper = false;
    const unsigned n = index - 1;
    char ext[16];
    if (n < 100)
        std::snprintf(ext, sizeof ext, "%c%02u", upper ? 'C' : 'c', n);
    else
        std::snprintf(ext, sizeof ext, "%03u", n % 1000);
    return first.substr(0, dot) + "." + ext;
}

}  // namespace acewriter
