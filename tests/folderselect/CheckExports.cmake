# Fails unless every symbol that the library exports belongs to its public
# interface: the three classes (members, vtables, type information), the
# reference FormVEKNFDlg, the registration entries and the description.
# Tolerated: the linker's section markers and weak copies of the platform
# layer's vtables and type information (the compiler emits one wherever its
# classes are used; the loader folds them into vcl's).
#   cmake -DLIBRARY=<libVEKFSPkg.so> -DNM=<nm> -P CheckExports.cmake
execute_process(
  COMMAND ${NM} -D --defined-only -C ${LIBRARY}
  OUTPUT_VARIABLE symbols
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${symbols}")
set(classes "(TVEKFSDlg|TVEKFolderSelectDlg|TFormVEKNFDlg)")
set(public "^(${classes}::|(vtable|typeinfo|typeinfo name) for ${classes}$|FormVEKNFDlg$|Vekfsdlg::Register\\(\\)$|VEKFSPkg_Register$|VEKFSPkg_Description$)")
set(markers "^(__bss_start|_edata|_end)$")
set(platform "^(vtable|typeinfo|typeinfo name) for vcl::")
set(count 0)
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^[0-9a-fA-F]+ +([A-Za-z]) +(.*)$")
    continue()
  endif()
  set(type "${CMAKE_MATCH_1}")
  set(name "${CMAKE_MATCH_2}")
  if(name MATCHES "${public}" OR name MATCHES "${markers}")
  elseif(type MATCHES "^[VW]$" AND name MATCHES "${platform}")
  else()
    message(SEND_ERROR "exported but not public: ${type} ${name}")
  endif()
  math(EXPR count "${count} + 1")
endforeach()
message(STATUS "${count} exported symbols checked")
