# Makes ROOT/dest/j a symbolic link to ROOT/outside (what Wine cannot make
# from inside), then runs the test program with VEK_LINKED_ROOT set.
#   cmake -DROOT=... -DWINE=... -DPROGRAM=... -P WithLink.cmake
file(REMOVE_RECURSE "${ROOT}")
file(MAKE_DIRECTORY "${ROOT}/dest" "${ROOT}/outside")
file(CREATE_LINK "../outside" "${ROOT}/dest/j" SYMBOLIC)
set(ENV{VEK_LINKED_ROOT} "${ROOT}")
execute_process(COMMAND "${WINE}" "${PROGRAM}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} exited with ${rc}")
endif()
