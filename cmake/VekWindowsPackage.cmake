# The Windows package, VEK-<version>-win64.zip or -win32.zip in the build
# folder, made with every build (MakeWindowsZip.cmake says what it holds).
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(VEK_WINDOWS_PACKAGE_NAME "VEK-${PROJECT_VERSION}-win64")
else()
  set(VEK_WINDOWS_PACKAGE_NAME "VEK-${PROJECT_VERSION}-win32")
endif()
set(VEK_WINDOWS_PACKAGE "${CMAKE_BINARY_DIR}/${VEK_WINDOWS_PACKAGE_NAME}.zip")
find_program(VEK_GROFF groff REQUIRED)
set(pages "${PROJECT_BINARY_DIR}/man/vekunace.1" "${PROJECT_BINARY_DIR}/man/mkace.1")
# With the classic name, as on other systems: vekunace.exe again as unace.exe.
set(classic "")
if(VEK_INSTALL_UNACE_NAME)
  list(APPEND pages "${PROJECT_BINARY_DIR}/man/unace.1")
  set(classic $<TARGET_FILE:vekunace>)
endif()
set(bin $<TARGET_FILE:unace> $<TARGET_FILE:vekunace> $<TARGET_FILE:mkace>)
set(lib $<TARGET_LINKER_FILE:unace> "$<TARGET_FILE_DIR:unace>/unace.lib"
        "${PROJECT_BINARY_DIR}/unace/unace.def")
set(include "${PROJECT_SOURCE_DIR}/unace/include/unace.h")
set(doc "${PROJECT_SOURCE_DIR}/LICENSE")
string(REPLACE ";" "|" bin_arg "${bin}")
string(REPLACE ";" "|" lib_arg "${lib}")
string(REPLACE ";" "|" man_arg "${pages}")
add_custom_command(OUTPUT "${VEK_WINDOWS_PACKAGE}"
  COMMAND "${CMAKE_COMMAND}" "-DZIP=${VEK_WINDOWS_PACKAGE}" "-DNAME=${VEK_WINDOWS_PACKAGE_NAME}"
          "-DSTAGE=${CMAKE_BINARY_DIR}/package" "-DGROFF=${VEK_GROFF}" "-DBIN=${bin_arg}"
          "-DLIB=${lib_arg}" "-DINCLUDE=${include}" "-DMAN=${man_arg}" "-DDOC=${doc}"
          "-DCLASSIC=${classic}"
          -P "${PROJECT_SOURCE_DIR}/cmake/MakeWindowsZip.cmake"
  DEPENDS unace vekunace mkace ${pages} ${include} ${doc} "${PROJECT_SOURCE_DIR}/cmake/MakeWindowsZip.cmake"
  COMMENT "Windows package ${VEK_WINDOWS_PACKAGE_NAME}.zip"
  VERBATIM)
add_custom_target(windows_package ALL DEPENDS "${VEK_WINDOWS_PACKAGE}")
