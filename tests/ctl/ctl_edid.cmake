# qelvo-ctl's EDID verbs against qelvo-devsim over a pseudo-terminal.
qelvo_add_test(tst_ctl_edid
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ctl_edid.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ctl_process.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../common/devsim_process.cpp
  FLOORS devsim
  LABELS integration
  TIMEOUT 300)
# The program and the simulator must be built before this test runs.
add_dependencies(tst_ctl_edid qelvo-ctl qelvo-devsim)
