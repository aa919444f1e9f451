# The Windows package holds exactly its files, for the right processor, and
# its programs run from it.
#   cmake -DZIP=... -DNAME=... -DMACHINE=8664|14c -DVERSION=... -DWINE=... -DOUT=...
#         -DCLASSIC=ON|OFF -P PackageContents.cmake
set(expected
  bin/ bin/mkace.exe bin/unace.dll bin/vekunace.exe
  doc/ doc/LICENSE doc/mkace.txt doc/vekunace.txt
  include/ include/unace.h
  lib/ lib/libunace.dll.a lib/unace.def lib/unace.lib)
set(programs bin/vekunace.exe bin/mkace.exe)
set(pages vekunace mkace)
if(CLASSIC)
  list(APPEND expected bin/unace.exe doc/unace.txt)
  list(APPEND programs bin/unace.exe)
  list(APPEND pages unace)
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar tf "${ZIP}" OUTPUT_VARIABLE listing
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cannot list ${ZIP}")
endif()
string(REGEX REPLACE "\n$" "" listing "${listing}")
string(REPLACE "\n" ";" listing "${listing}")
set(found)
foreach(entry IN LISTS listing)
  string(FIND "${entry}" "${NAME}/" at)
  if(NOT at EQUAL 0)
    message(FATAL_ERROR "${entry} is outside the folder ${NAME}/")
  endif()
  string(LENGTH "${NAME}/" skip)
  string(SUBSTRING "${entry}" ${skip} -1 rest)
  if(NOT rest STREQUAL "")
    list(APPEND found "${rest}")
  endif()
endforeach()
list(SORT found)
list(SORT expected)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "the package holds\n  ${found}\nexpected\n  ${expected}")
endif()

file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar xf "${ZIP}" WORKING_DIRECTORY "${OUT}")
set(root "${OUT}/${NAME}")

# The PE header's machine field: the processor each binary is for.
foreach(binary bin/unace.dll ${programs})
  file(READ "${root}/${binary}" pe_at OFFSET 60 LIMIT 4 HEX)
  string(REGEX REPLACE "(..)(..)(..)(..)" "\\4\\3\\2\\1" pe_at "${pe_at}")
  math(EXPR pe_at "0x${pe_at} + 4")
  file(READ "${root}/${binary}" machine OFFSET ${pe_at} LIMIT 2 HEX)
  string(REGEX REPLACE "(..)(..)" "\\2\\1" machine "${machine}")
  if(NOT machine STREQUAL "${MACHINE}")
    message(FATAL_ERROR "${binary} is for machine ${machine}, not ${MACHINE}")
  endif()
endforeach()

# The manual pages as plain text: the page's sections, no troff requests,
# no escape or backspace sequences.
string(ASCII 8 backspace)
string(ASCII 27 escape)
foreach(page IN LISTS pages)
  file(READ "${root}/doc/${page}.txt" text)
  string(TOUPPER "${page}" title)
  if(NOT text MATCHES "^${title}\\(1\\)" OR NOT text MATCHES "\nNAME\n" OR NOT text MATCHES
     "\nSYNOPSIS\n" OR NOT text MATCHES "VEK ${VERSION}")
    message(FATAL_ERROR "doc/${page}.txt is no rendered manual page of ${VERSION}")
  endif()
  if(text MATCHES "\n\\.[A-Z][A-Z]? " OR text MATCHES "[${backspace}${escape}]" OR text MATCHES "\\\\f")
    message(FATAL_ERROR "doc/${page}.txt holds markup")
  endif()
endforeach()

execute_process(COMMAND "${WINE}" "${root}/bin/vekunace.exe" --version OUTPUT_VARIABLE out
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT out MATCHES "${VERSION}")
  message(FATAL_ERROR "vekunace.exe --version: status ${rc}, said ${out}")
endif()
# Under its classic name the same program speaks the classic syntax.
if(CLASSIC)
  execute_process(COMMAND "${WINE}" "${root}/bin/unace.exe" --help OUTPUT_VARIABLE out
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "^usage: unace COMMAND")
    message(FATAL_ERROR "unace.exe --help: status ${rc}, said ${out}")
  endif()
endif()
execute_process(COMMAND "${WINE}" "${root}/bin/mkace.exe" --help OUTPUT_VARIABLE out
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT out MATCHES "^usage: mkace")
  message(FATAL_ERROR "mkace.exe --help: status ${rc}, said ${out}")
endif()
