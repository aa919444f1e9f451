# vek_windows_program(<target> <description>): the version resource and the
# manifest of a console program of the Windows build. The manifest makes
# UTF-8 the process code page (argv, file names and the narrow system calls
# of the C runtime in UTF-8) and allows long paths.
function(vek_windows_program target description)
  set(VEK_PROGRAM ${target})
  set(VEK_DESCRIPTION "${description}")
  set(VEK_MANIFEST "${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest")
  configure_file("${PROJECT_SOURCE_DIR}/cmake/program.manifest.in" "${VEK_MANIFEST}" @ONLY)
  configure_file("${PROJECT_SOURCE_DIR}/cmake/program.rc.in"
                 "${CMAKE_CURRENT_BINARY_DIR}/${target}.rc" @ONLY)
  target_sources(${target} PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/${target}.rc")
  set_property(SOURCE "${CMAKE_CURRENT_BINARY_DIR}/${target}.rc" APPEND PROPERTY OBJECT_DEPENDS
                                                                            "${VEK_MANIFEST}")
endfunction()
