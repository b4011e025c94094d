# qelvo-ctl's preset verbs through a running qelvo-ctl serve (found by its file in the data folder)
# and directly when there is none or it is stale, against the simulator on a pseudo-terminal.
qelvo_add_test(tst_ctl_preset_server
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ctl_preset_server.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ctl_process.cpp
          ${CMAKE_CURRENT_LIST_DIR}/devsim_requests.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../server/http_client.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../server/router_client.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../common/devsim_process.cpp
  FLOORS devsim server LABELS integration TIMEOUT 300)
add_dependencies(tst_ctl_preset_server qelvo-ctl qelvo-devsim)
