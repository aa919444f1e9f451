# Makes the Windows package: a zip with one folder NAME holding
#   bin/      unace.dll and the programs, and CLASSIC (vekunace.exe), if
#             given, again as unace.exe, which speaks the classic syntax that
#             programs calling `unace` expect
#   lib/      the import libraries and unace.def
#   include/  unace.h
#   doc/      the manual pages rendered as text, LICENSE
#   cmake -DZIP=... -DNAME=... -DSTAGE=... -DGROFF=... -DBIN=<files> -DLIB=<files>
#         -DINCLUDE=<files> -DMAN=<pages .1> -DDOC=<files> -DCLASSIC=<file>
#         -P MakeWindowsZip.cmake
# (lists ';' separated, passed as '|' separated).
file(REMOVE_RECURSE "${STAGE}")
foreach(part BIN LIB INCLUDE DOC)
  string(TOLOWER ${part} folder)
  string(REPLACE "|" ";" files "${${part}}")
  file(COPY ${files} DESTINATION "${STAGE}/${NAME}/${folder}")
endforeach()
if(CLASSIC)
  file(COPY_FILE "${CLASSIC}" "${STAGE}/${NAME}/bin/unace.exe")
endif()
string(REPLACE "|" ";" pages "${MAN}")
foreach(page IN LISTS pages)
  get_filename_component(name "${page}" NAME_WE)
  # Plain text as a console or an editor shows it: no bold, underline or
  # overstrike, no hyphenation (which would bring in U+2010).
  execute_process(COMMAND "${GROFF}" -man -Tutf8 -P-cbou -rHY=0 "${page}"
                  OUTPUT_FILE "${STAGE}/${NAME}/doc/${name}.txt" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "groff failed on ${page}")
  endif()
endforeach()
file(REMOVE "${ZIP}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${ZIP}" --format=zip "${NAME}"
                WORKING_DIRECTORY "${STAGE}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cannot make ${ZIP}")
endif()
