# Windows x64: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-x86_64.cmake
set(VEK_MINGW_TARGET x86_64)
include("${CMAKE_CURRENT_LIST_DIR}/mingw.cmake")
