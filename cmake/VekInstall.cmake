# What `cmake --install` puts down: the libraries, their public headers, the
# packages' resources and language modules, a CMake config package
# (find_package(VEK COMPONENTS unace vcl_core vcl VEKUAPkg VEKFSPkg), targets
# VEK::<name>) and unace.pc for pkg-config.
include(CMakePackageConfigHelpers)

set(VEK_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/VEK")
set(VEK_INSTALL_DATADIR "${CMAKE_INSTALL_DATADIR}/VEK")

set(VEK_INSTALLED_TARGETS unace)
if(VEK_BUILD_GUI)
  list(APPEND VEK_INSTALLED_TARGETS vcl_core vcl VEKUAPkg VEKFSPkg)
endif()

# Installed libraries find each other beside themselves.
set_target_properties(${VEK_INSTALLED_TARGETS} PROPERTIES INSTALL_RPATH "$ORIGIN")

install(TARGETS ${VEK_INSTALLED_TARGETS}
  EXPORT VEKTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT devel
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT devel
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)

# Every public header goes under include/VEK: unace.h at its top, the layer's
# and the packages' headers in their folders (#include <vcl/Forms.h>,
# <archive/VEKUnACE.h>); the folder is on the targets' include path.
set(VEK_INSTALL_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}/VEK")
install(FILES "${PROJECT_SOURCE_DIR}/unace/include/unace.h"
        DESTINATION ${VEK_INSTALL_INCLUDEDIR} COMPONENT devel)
if(VEK_BUILD_GUI)
  install(DIRECTORY "${PROJECT_SOURCE_DIR}/vcl/core/include/vcl/"
                    "${PROJECT_SOURCE_DIR}/vcl/widgets/include/vcl/"
          DESTINATION ${VEK_INSTALL_INCLUDEDIR}/vcl COMPONENT devel)
  install(FILES "${PROJECT_BINARY_DIR}/vcl/include/vcl/vcl_core_export.h"
                "${PROJECT_BINARY_DIR}/vcl/include/vcl/vcl_export.h"
          DESTINATION ${VEK_INSTALL_INCLUDEDIR}/vcl COMPONENT devel)
  foreach(pkg_dir IN ITEMS archive:VEKUAPkg folderselect:VEKFSPkg)
    string(REPLACE ":" ";" pkg_dir "${pkg_dir}")
    list(GET pkg_dir 0 dir)
    list(GET pkg_dir 1 pkg)
    install(DIRECTORY "${PROJECT_SOURCE_DIR}/${dir}/include/${dir}/"
            DESTINATION ${VEK_INSTALL_INCLUDEDIR}/${dir} COMPONENT devel)
    install(FILES "${PROJECT_BINARY_DIR}/${dir}/include/${dir}/${pkg}_export.h"
            DESTINATION ${VEK_INSTALL_INCLUDEDIR}/${dir} COMPONENT devel)
    # The form layouts and palette bitmaps (also built into the library), for
    # whoever makes a language module of the package.
    file(GLOB resources "${PROJECT_SOURCE_DIR}/${dir}/*.ui" "${PROJECT_SOURCE_DIR}/${dir}/*.xpm"
                        "${PROJECT_SOURCE_DIR}/${dir}/*.qrc")
    install(FILES ${resources} DESTINATION ${VEK_INSTALL_DATADIR}/${pkg} COMPONENT devel)
    # Language modules built beside the library go beside the installed one.
    install(CODE "
      file(GLOB modules \"${PROJECT_BINARY_DIR}/${dir}/${pkg}.*.rcc\")
      if(modules)
        file(INSTALL \${modules} DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}\")
      endif()" COMPONENT runtime)
  endforeach()
endif()

install(EXPORT VEKTargets
  NAMESPACE VEK::
  DESTINATION ${VEK_INSTALL_CMAKEDIR}
  COMPONENT devel)

configure_package_config_file(
  "${CMAKE_CURRENT_LIST_DIR}/VEKConfig.cmake.in"
  "${PROJECT_BINARY_DIR}/cmake/VEKConfig.cmake"
  INSTALL_DESTINATION ${VEK_INSTALL_CMAKEDIR})
write_basic_package_version_file(
  "${PROJECT_BINARY_DIR}/cmake/VEKConfigVersion.cmake"
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES "${PROJECT_BINARY_DIR}/cmake/VEKConfig.cmake" "${PROJECT_BINARY_DIR}/cmake/VEKConfigVersion.cmake"
        DESTINATION ${VEK_INSTALL_CMAKEDIR} COMPONENT devel)

# unace.pc finds its prefix from where it lies, so the tree can be moved.
file(RELATIVE_PATH VEK_PC_TO_PREFIX "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
string(REGEX REPLACE "/$" "" VEK_PC_TO_PREFIX "${VEK_PC_TO_PREFIX}")
configure_file("${CMAKE_CURRENT_LIST_DIR}/unace.pc.in" "${PROJECT_BINARY_DIR}/cmake/unace.pc" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/cmake/unace.pc"
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT devel)
