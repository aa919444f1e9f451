cmake_policy(VERSION 3.25)
# Fails when a tracked C or C++ source differs from what clang-format makes
# of it with the root .clang-format.
include(${CMAKE_CURRENT_LIST_DIR}/Sources.cmake)
vek_sources(files unace vcl archive folderselect tools examples tests bench fuzz)
set(bad 0)
foreach(f ${files})
  execute_process(COMMAND ${CLANG_FORMAT} --dry-run -Werror --style=file ${f}
                  WORKING_DIRECTORY "${ROOT}" RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message("${f}: not formatted (clang-format -i ${f})")
    math(EXPR bad "${bad} + 1")
  endif()
endforeach()
list(LENGTH files n)
if(bad)
  message(FATAL_ERROR "${bad} of ${n} files are not formatted")
endif()
message("${n} files formatted")
