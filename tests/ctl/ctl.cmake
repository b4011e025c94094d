# qelvo-ctl: its pieces without a device, and the program against qelvo-devsim over a
# pseudo-terminal, UDP and TCP.
qelvo_add_test(tst_ctl_parts SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ctl_parts.cpp
  FLOORS ctl LABELS unit)
qelvo_add_test(tst_ctl
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ctl.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ctl_process.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../common/devsim_process.cpp
  FLOORS devsim
  LABELS integration
  TIMEOUT 300)
# The program and the simulator must be built before this test runs.
add_dependencies(tst_ctl qelvo-ctl qelvo-devsim)
