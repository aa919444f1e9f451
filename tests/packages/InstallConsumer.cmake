# Installs the build tree into a fresh prefix, builds tests/packages/consumer
# against it and runs both programs on the sample archive. Fails on the
# first step that does not work, with that step's output.
foreach(var BUILD_DIR WORK_DIR SOURCE_DIR GENERATOR SAMPLE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "InstallConsumer.cmake: ${var} not set")
  endif()
endforeach()
set(prefix "${WORK_DIR}/prefix")
set(build "${WORK_DIR}/build")
file(REMOVE_RECURSE "${WORK_DIR}")

function(step name)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${name} failed (${rc}):\n${out}\n${err}")
  endif()
  message(STATUS "${name}: ok")
  set(step_output "${out}" PARENT_SCOPE)
endfunction()

set(config_args)
if(CONFIG)
  set(config_args --config ${CONFIG})
endif()
step("install" "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}" ${config_args})
step("configure the consumer" "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${build}" -G "${GENERATOR}"
     "-DCMAKE_PREFIX_PATH=${prefix}" -DCMAKE_BUILD_TYPE=Release
     "-DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF")
# pkg-config looks in the installed tree only.
set(ENV{PKG_CONFIG_LIBDIR} "${prefix}/lib/pkgconfig")
step("build the consumer" "${CMAKE_COMMAND}" --build "${build}")

# The programs must take the installed libraries, not the build tree's.
foreach(exe unace_consumer vek_consumer)
  step("ldd ${exe}" ldd "${build}/${exe}")
  foreach(lib unace VEKUAPkg VEKFSPkg vcl vcl_core)
    if(exe STREQUAL "unace_consumer" AND NOT lib STREQUAL "unace")
      continue()
    endif()
    if(NOT step_output MATCHES "lib${lib}\\.so\\.[0-9]+ => ${prefix}/")
      message(FATAL_ERROR "${exe} does not load lib${lib} from ${prefix}:\n${step_output}")
    endif()
  endforeach()
endforeach()

step("unace_consumer" "${build}/unace_consumer" "${SAMPLE}")
message(STATUS "${step_output}")
if(NOT step_output MATCHES "readme.txt\n" OR NOT step_output MATCHES "entries: [1-9]")
  message(FATAL_ERROR "unace_consumer listed no entries")
endif()
if(NOT step_output MATCHES "extracted [^\n]* to memory: [1-9][0-9]* bytes, CRC matched\n"
   OR NOT step_output MATCHES "expected failure: archive or volume cannot be opened \\(No such file or directory\\)\n")
  message(FATAL_ERROR "unace_consumer: the extended interface did not work as expected")
endif()

set(ENV{QT_QPA_PLATFORM} offscreen)
step("vek_consumer" "${build}/vek_consumer" "${SAMPLE}")
message(STATUS "${step_output}")
if(NOT step_output MATCHES "object VEKUnACE1: TVEKUnACE\n    DisplayGrid = StringGrid1\n    ShowCommentsDlg = False\n")
  message(FATAL_ERROR "vek_consumer did not store the component as expected")
endif()
