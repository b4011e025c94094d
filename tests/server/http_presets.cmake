# The presets of the control server's HTTP API: qelvo-ctl serve against the simulator on a
# pseudo-terminal, presets saved, the routes scrambled, recalled with a lock held and checked.
qelvo_add_test(tst_http_presets
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_http_presets.cpp
          ${CMAKE_CURRENT_LIST_DIR}/http_client.cpp
          ${CMAKE_CURRENT_LIST_DIR}/router_client.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../ctl/ctl_process.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../ctl/devsim_requests.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../common/devsim_process.cpp
  FLOORS devsim server LABELS integration TIMEOUT 300)
add_dependencies(tst_http_presets qelvo-ctl qelvo-devsim)
