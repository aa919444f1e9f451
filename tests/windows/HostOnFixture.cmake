# Runs a Windows host program under Wine on one fixture and checks what it
# extracted against the fixture's md5 list.
#   cmake -DWINE=... -DHOST=... -DARCHIVE=... -DMD5=... -DOUT=... [-DPASSWORD=...]
#         [-DREFUSED=ON] [-DTOOL=ON [-DBACKSLASH=ON]] -P HostOnFixture.cmake
# With TOOL, HOST is vekunace.exe: `t`, then `x -y -o OUT`; with BACKSLASH
# `x -y ARCHIVE OUT\`, the destination named as a Windows user writes it.
# With REFUSED the archive must fail cleanly: the host reports the failure
# and nothing at all is left in OUT.
include("${CMAKE_CURRENT_LIST_DIR}/../packages/Md5List.cmake")
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
if(TOOL)
  # vekunace.exe: test, then extract with folders.
  set(pw)
  if(DEFINED PASSWORD AND NOT PASSWORD STREQUAL "")
    set(pw "-p${PASSWORD}")
  endif()
  execute_process(COMMAND "${WINE}" "${HOST}" t ${pw} "${ARCHIVE}" RESULT_VARIABLE rc
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT REFUSED AND NOT rc EQUAL 0)
    message(FATAL_ERROR "t exited with ${rc}\n${out}${err}")
  endif()
  if(BACKSLASH)
    # Wine's drive Z: is the root of the file system.
    string(REPLACE "/" "\\" out_native "Z:${OUT}\\")
    set(args x -y ${pw} "${ARCHIVE}" "${out_native}")
  else()
    set(args x -y ${pw} -o "${OUT}" "${ARCHIVE}")
  endif()
else()
  set(args "${ARCHIVE}" "${OUT}")
  if(DEFINED PASSWORD AND NOT PASSWORD STREQUAL "")
    list(APPEND args "${PASSWORD}")
  endif()
endif()
execute_process(COMMAND "${WINE}" "${HOST}" ${args}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}")
if(REFUSED)
  file(GLOB_RECURSE left "${OUT}/*")
  if(rc EQUAL 0 OR left)
    message(FATAL_ERROR "expected a clean failure; status ${rc}, left: ${left}")
  endif()
  return()
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${HOST} exited with ${rc}\n${err}")
endif()
vek_expect_md5_list("${MD5}" "${OUT}")
