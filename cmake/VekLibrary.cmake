include(GenerateExportHeader)

# vek_shared_library(<name> EXPORT_MACRO <macro> EXPORT_HEADER <path>
#                    INCLUDE_DIR <dir> [VERSION_SCRIPT <file>] SOURCES <source>...)
#
# One shared library of the project: the alias VEK::<name>, an export header
# generated at include/<path> under the folder's build tree, its public
# include root INCLUDE_DIR (and only that: private headers stay beside the
# sources; the install tree's include/VEK once installed), C++20 for every
# consumer, VERSION/SOVERSION, the warning set, and with a version script
# the exact list of what the library exports.
function(vek_shared_library name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "EXPORT_MACRO;EXPORT_HEADER;INCLUDE_DIR;VERSION_SCRIPT"
                        "SOURCES")
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/include)
  add_library(${name} SHARED ${ARG_SOURCES})
  add_library(VEK::${name} ALIAS ${name})
  generate_export_header(${name}
    BASE_NAME ${name}
    EXPORT_MACRO_NAME ${ARG_EXPORT_MACRO}
    EXPORT_FILE_NAME ${generated}/${ARG_EXPORT_HEADER})
  target_include_directories(${name} PUBLIC
    $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/${ARG_INCLUDE_DIR}>
    $<BUILD_INTERFACE:${generated}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/VEK>)
  target_compile_features(${name} PUBLIC cxx_std_20)
  set_target_properties(${name} PROPERTIES
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR})
  vek_warnings(${name})
  if(ARG_VERSION_SCRIPT)
    set(script ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_VERSION_SCRIPT})
    target_link_options(${name} PRIVATE "LINKER:--version-script=${script}")
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS "${script}")
  endif()
endfunction()
