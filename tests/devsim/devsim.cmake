# The simulated devices: their pure models, and the qelvo-devsim program on a pseudo-terminal and
# loopback sockets.
set(QELVO_DEVSIM_MODEL_SOURCES
  ${CMAKE_SOURCE_DIR}/src/devsim/fault_injector.cpp
  ${CMAKE_SOURCE_DIR}/src/devsim/matrix_model.cpp
  ${CMAKE_SOURCE_DIR}/src/devsim/network_module_model.cpp
  ${CMAKE_SOURCE_DIR}/src/devsim/osd_sim.cpp
  ${CMAKE_SOURCE_DIR}/src/devsim/request_parser.cpp
  ${CMAKE_SOURCE_DIR}/src/devsim/signal_ports.cpp
  ${CMAKE_SOURCE_DIR}/src/devsim/wall_store.cpp)
qelvo_add_test(tst_devsim_models
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_devsim_models.cpp ${QELVO_DEVSIM_MODEL_SOURCES}
  PARTS link extender shell signal LABELS unit)

qelvo_add_test(tst_devsim_process
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_devsim_process.cpp
          ${CMAKE_SOURCE_DIR}/tests/common/devsim_process.cpp
  PARTS link extender shell signal LABELS integration TIMEOUT 60)
add_dependencies(tst_devsim_process qelvo-devsim)
