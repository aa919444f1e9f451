# vek_sources(<out> <folder>...): the C and C++ sources below the folders of
# ROOT, as paths relative to ROOT (the files git tracks where ROOT is a
# checkout, else every such file).
function(vek_sources out)
  set(found)
  find_program(GIT git)
  if(GIT AND EXISTS "${ROOT}/.git")
    execute_process(COMMAND ${GIT} ls-files -- ${ARGN}
                    WORKING_DIRECTORY "${ROOT}" OUTPUT_VARIABLE listed RESULT_VARIABLE rc)
    if(rc EQUAL 0)
      string(REPLACE "\n" ";" found "${listed}")
    endif()
  endif()
  if(NOT found)
    foreach(dir ${ARGN})
      file(GLOB_RECURSE files RELATIVE "${ROOT}" "${ROOT}/${dir}/*")
      list(APPEND found ${files})
    endforeach()
  endif()
  list(FILTER found INCLUDE REGEX "\\.(c|cpp|h)$")
  list(FILTER found EXCLUDE REGEX "(^|/)(build[^/]*|fuzz/corpus)/")
  set(${out} ${found} PARENT_SCOPE)
endfunction()
