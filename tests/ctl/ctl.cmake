# qelvo-ctl: its pieces without a device, and the program against qelvo-devsim over a
# pseudo-terminal, UDP and TCP.
qelvo_add_test(tst_ctl_parts SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ctl_parts.cpp
  FLOORS ctl LABELS unit)

# A test that runs the program against the simulator, with the shared fixture; FLOORS beyond
# devsim as the test needs; SPLIT runs its functions as entries of their own, in parallel.
function(qelvo_add_ctl_test name)
  cmake_parse_arguments(ARG "SPLIT" "" "FLOORS" ${ARGN})
  set(split "")
  if(ARG_SPLIT)
    set(split SPLIT)
  endif()
  qelvo_add_test(${name} ${split}
    SOURCES ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${name}.cpp
            ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/ctl_process.cpp
            ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/devsim_requests.cpp
            ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../common/devsim_process.cpp
    FLOORS devsim ${ARG_FLOORS}
    LABELS integration
    TIMEOUT 300)
  # The program and the simulator must be built before the test runs.
  add_dependencies(${name} qelvo-ctl qelvo-devsim)
endfunction()

# The whole device as JSON, routes, snapshots, names, the extender, raw frames and watch.
qelvo_add_ctl_test(tst_ctl SPLIT)
# The switching loop and the front-panel display.
qelvo_add_ctl_test(tst_ctl_advswitch SPLIT)
# The EDID transfer.
qelvo_add_ctl_test(tst_ctl_edid SPLIT)
# The network module verbs: the search on loopback and the matrix over a pseudo-terminal.
qelvo_add_ctl_test(tst_ctl_netmodule)
# The OSD, clock and glyph verbs.
qelvo_add_ctl_test(tst_ctl_osd SPLIT FLOORS osd)
# The signal, picture and position verbs.
qelvo_add_ctl_test(tst_ctl_signal SPLIT)
# The video wall and scene verbs.
qelvo_add_ctl_test(tst_ctl_wall SPLIT)
# Presets and the port-name tables.
qelvo_add_ctl_test(tst_ctl_presets)
