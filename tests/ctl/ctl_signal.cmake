# qelvo-ctl's signal, picture and position verbs against qelvo-devsim over a pseudo-terminal.
qelvo_add_test(tst_ctl_signal
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ctl_signal.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ctl_process.cpp
          ${CMAKE_CURRENT_LIST_DIR}/devsim_requests.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../common/devsim_process.cpp
  FLOORS devsim
  LABELS integration
  TIMEOUT 300)
# The program and the simulator must be built before this test runs.
add_dependencies(tst_ctl_signal qelvo-ctl qelvo-devsim)
