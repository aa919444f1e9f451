// VEKUAPkg: the package itself. Besides its units it carries its
// description, which a loader reads without running any of its code:
//
//   void* lib = dlopen("libVEKUAPkg.so", RTLD_NOW);
//   auto* text = static_cast<const char*>(dlsym(lib, "VEKUAPkg_Description"));  // "VEKUnACE"
//   reinterpret_cast<void (*)()>(dlsym(lib, "VEKUAPkg_Register"))();           // the palette
#pragma once

#include "archive/VEKUAPkg_export.h"

extern "C" {
// The package description, "VEKUnACE".
VEKUAPKG_API extern const char VEKUAPkg_Description[];
// Runs the Register procedure of each unit of the package.
VEKUAPKG_API void VEKUAPkg_Register();
}
