# The simulated devices: their pure models, and the qelvo-devsim program on a pseudo-terminal and
# loopback sockets.
qelvo_add_test(tst_devsim_models SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_devsim_models.cpp
  FLOORS devsim LABELS unit)
qelvo_add_test(tst_devsim_process
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_devsim_process.cpp
          ${CMAKE_SOURCE_DIR}/tests/common/devsim_process.cpp
  FLOORS devsim LABELS integration TIMEOUT 60)
add_dependencies(tst_devsim_process qelvo-devsim)
qelvo_add_test(tst_extender_pair_sim SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_extender_pair_sim.cpp
  FLOORS devsim)
