# Installs the build tree into a fresh prefix outside it, as a user without
# root would (a folder under the temporary directory), builds
# tests/packages/consumer against it with no environment but PATH, HOME,
# CMAKE_PREFIX_PATH and PKG_CONFIG_PATH, and runs the programs: the listing
# on the sample archive and the unattended host on an encrypted archive,
# whose files are then checked against the archive's checksum list. Fails on
# the first step that does not work, with that step's output.
foreach(var BUILD_DIR WORK_DIR SOURCE_DIR GENERATOR SAMPLE SECRET SECRET_PASSWORD SECRET_MD5 README)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "InstallConsumer.cmake: ${var} not set")
  endif()
endforeach()
set(build "${WORK_DIR}/build")
set(out "${WORK_DIR}/out")
file(REMOVE_RECURSE "${WORK_DIR}")
set(tmp "$ENV{TMPDIR}")
if(NOT tmp)
  set(tmp /tmp)
endif()
execute_process(COMMAND mktemp -d "${tmp}/vek-prefix-XXXXXX" OUTPUT_VARIABLE prefix
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR prefix STREQUAL "")
  message(FATAL_ERROR "cannot make a prefix under ${tmp}")
endif()
cmake_path(IS_PREFIX BUILD_DIR "${prefix}" NORMALIZE inside)
if(inside)
  message(FATAL_ERROR "the prefix ${prefix} lies in the build tree")
endif()

function(step name)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    file(REMOVE_RECURSE "${prefix}")
    message(FATAL_ERROR "${name} failed (${rc}):\n${out}\n${err}")
  endif()
  message(STATUS "${name}: ok")
  set(step_output "${out}" PARENT_SCOPE)
endfunction()

# What a user's shell has, and the two search paths.
set(user_env env -i "PATH=$ENV{PATH}" "HOME=$ENV{HOME}" "CMAKE_PREFIX_PATH=${prefix}"
             "PKG_CONFIG_PATH=${prefix}/lib/pkgconfig")

set(config_args)
if(CONFIG)
  set(config_args --config ${CONFIG})
endif()
step("install" "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}" ${config_args})
step("configure the consumer" ${user_env} "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${build}"
     -G "${GENERATOR}" -DCMAKE_BUILD_TYPE=Release -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
     -DCMAKE_EXPORT_COMPILE_COMMANDS=ON)
step("build the consumer" ${user_env} "${CMAKE_COMMAND}" --build "${build}")

# The C++ programs compile as C++20 without asking for it.
file(READ "${build}/compile_commands.json" commands)
string(REGEX MATCHALL "\"command\": \"[^\"]*vek_(consumer|unattended)\\.cpp\"" cxx_commands "${commands}")
list(LENGTH cxx_commands n)
if(NOT n EQUAL 2)
  message(FATAL_ERROR "compile commands of the C++ consumers not found:\n${commands}")
endif()
foreach(c IN LISTS cxx_commands)
  if(NOT c MATCHES "-std=(c|gnu)\\+\\+(20|2a)")
    message(FATAL_ERROR "a consumer is not compiled as C++20: ${c}")
  endif()
endforeach()

# The programs must take the installed libraries, not the build tree's.
foreach(exe unace_consumer vek_consumer vek_unattended)
  step("ldd ${exe}" ldd "${build}/${exe}")
  foreach(lib unace VEKUAPkg VEKFSPkg vcl vcl_core)
    if(exe STREQUAL "unace_consumer" AND NOT lib STREQUAL "unace")
      continue()
    endif()
    if(exe STREQUAL "vek_unattended" AND lib STREQUAL "VEKFSPkg")
      continue()
    endif()
    if(NOT step_output MATCHES "lib${lib}\\.so\\.[0-9]+ => ${prefix}/")
      file(REMOVE_RECURSE "${prefix}")
      message(FATAL_ERROR "${exe} does not load lib${lib} from ${prefix}:\n${step_output}")
    endif()
  endforeach()
endforeach()

# The README's pkg-config line, as it stands there, on the C consumer: it
# compiles, links and runs from the private prefix with nothing set at run
# time (the run path it gives the program finds the library).
file(STRINGS "${README}" readme_line REGEX "^cc list\\.c ")
if(NOT readme_line)
  message(FATAL_ERROR "no line 'cc list.c ...' in ${README}")
endif()
string(REPLACE "cc list.c" "cc '${SOURCE_DIR}/unace_consumer.c' -o '${build}/readme_consumer'"
       readme_command "${readme_line}")
step("the README's line: ${readme_line}" ${user_env} sh -c "${readme_command}")
step("readme_consumer" env -i "PATH=$ENV{PATH}" "${build}/readme_consumer" "${SAMPLE}")
if(NOT step_output MATCHES "entries: [1-9]")
  message(FATAL_ERROR "the program built by the README's line listed no entries:\n${step_output}")
endif()

# The demo as a desktop application: its program, a desktop entry that
# offers it for ACE archives, and its icon.
foreach(f bin/vekdemo share/applications/vekdemo.desktop share/pixmaps/vekdemo.xpm)
  if(NOT EXISTS "${prefix}/${f}")
    file(REMOVE_RECURSE "${prefix}")
    message(FATAL_ERROR "${f} is not installed")
  endif()
endforeach()
file(READ "${prefix}/share/applications/vekdemo.desktop" entry)
if(NOT entry MATCHES "\nMimeType=application/x-ace;\n" OR NOT entry MATCHES "\nExec=vekdemo %f\n"
   OR NOT entry MATCHES "\nIcon=vekdemo\n")
  message(FATAL_ERROR "the desktop entry does not offer vekdemo for ACE archives:\n${entry}")
endif()
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
if(DESKTOP_FILE_VALIDATE)
  step("desktop-file-validate" "${DESKTOP_FILE_VALIDATE}" "${prefix}/share/applications/vekdemo.desktop")
else()
  message(STATUS "desktop-file-validate is not installed: the entry is not validated")
endif()
step("ldd vekdemo" ldd "${prefix}/bin/vekdemo")
foreach(lib unace VEKUAPkg VEKFSPkg vcl vcl_core)
  if(NOT step_output MATCHES "lib${lib}\\.so\\.[0-9]+ => ${prefix}/")
    file(REMOVE_RECURSE "${prefix}")
    message(FATAL_ERROR "the installed vekdemo does not load lib${lib} from ${prefix}:\n${step_output}")
  endif()
endforeach()

step("unace_consumer" ${user_env} "${build}/unace_consumer" "${SAMPLE}")
message(STATUS "${step_output}")
if(NOT step_output MATCHES "readme.txt\n" OR NOT step_output MATCHES "entries: [1-9]")
  message(FATAL_ERROR "unace_consumer listed no entries")
endif()
if(NOT step_output MATCHES "extracted [^\n]* to memory: [1-9][0-9]* bytes, CRC matched\n"
   OR NOT step_output MATCHES "expected failure: archive or volume cannot be opened \\(cannot open [^\n]*sample.ace.missing: No such file or directory\\)\n")
  message(FATAL_ERROR "unace_consumer: the extended interface did not work as expected")
endif()

step("vek_consumer" ${user_env} "${build}/vek_consumer" "${SAMPLE}")
message(STATUS "${step_output}")
if(NOT step_output MATCHES "object VEKUnACE1: TVEKUnACE\n    DisplayGrid = StringGrid1\n    ShowCommentsDlg = False\n")
  message(FATAL_ERROR "vek_consumer did not store the component as expected")
endif()

if(NOT EXISTS "${SECRET}")
  file(REMOVE_RECURSE "${prefix}")
  message(STATUS "no fixture ${SECRET}: the unattended host is not run")
  return()
endif()
# With no display and no QT_QPA_PLATFORM at all (env -i): no abort.
step("vek_unattended" ${user_env} "${build}/vek_unattended" "${SECRET}" "${SECRET_PASSWORD}" "${out}")
message(STATUS "${step_output}")

# The extracted files are exactly those of the checksum list.
include("${CMAKE_CURRENT_LIST_DIR}/Md5List.cmake")
vek_expect_md5_list("${SECRET_MD5}" "${out}/extracted" "${out}/existing")
message(STATUS "the extracted files match ${SECRET_MD5}")
file(REMOVE_RECURSE "${prefix}")
