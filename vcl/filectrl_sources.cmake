# The file controls (TDirectoryListBox, TDriveComboBox), compiled into vcl.
set(VCL_FILECTRL_SOURCES FileCtrl.h FileCtrl.cpp)
