// VEKFSPkg: the package itself. Besides its units it carries its
// description, which a loader reads without running any of its code:
//
//   void* lib = dlopen("libVEKFSPkg.so", RTLD_NOW);
//   auto* text = static_cast<const char*>(dlsym(lib, "VEKFSPkg_Description"));  // "VEKFolderSelectDlg"
//   reinterpret_cast<void (*)()>(dlsym(lib, "VEKFSPkg_Register"))();           // the palette
#pragma once

#include "folderselect/VEKFSPkg_export.h"

extern "C" {
// The package description, "VEKFolderSelectDlg".
VEKFSPKG_API extern const char VEKFSPkg_Description[];
// Runs the Register procedure of each unit of the package.
VEKFSPKG_API void VEKFSPkg_Register();
}
