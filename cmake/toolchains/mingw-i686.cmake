# Windows x86: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-i686.cmake
set(VEK_MINGW_TARGET i686)
include("${CMAKE_CURRENT_LIST_DIR}/mingw.cmake")
