# The control server's HTTP API: its parts and the server on the loopback without a device, and
# qelvo-ctl serve against the simulator on a pseudo-terminal with API, WebSocket and router clients.
qelvo_add_test(tst_http_parts
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_http_parts.cpp
          ${CMAKE_CURRENT_LIST_DIR}/http_client.cpp
  FLOORS server LABELS unit)

qelvo_add_test(tst_http_api
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_http_api.cpp
          ${CMAKE_CURRENT_LIST_DIR}/http_client.cpp
          ${CMAKE_CURRENT_LIST_DIR}/router_client.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../ctl/ctl_process.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../ctl/devsim_requests.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../common/devsim_process.cpp
  FLOORS devsim server LABELS integration TIMEOUT 300)
add_dependencies(tst_http_api qelvo-ctl qelvo-devsim)
