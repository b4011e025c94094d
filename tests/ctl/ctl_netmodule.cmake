# qelvo-ctl's network module verbs against qelvo-devsim: the search on loopback and the matrix
# over a pseudo-terminal.
qelvo_add_test(tst_ctl_netmodule
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ctl_netmodule.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ctl_process.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../common/devsim_process.cpp
  FLOORS devsim
  LABELS integration
  TIMEOUT 300)
# The program and the simulator must be built before this test runs.
add_dependencies(tst_ctl_netmodule qelvo-ctl qelvo-devsim)
