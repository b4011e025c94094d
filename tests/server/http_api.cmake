# The control server's HTTP API: its parts and the server on the loopback without a device, and
# qelvo-ctl serve against the simulator on a pseudo-terminal with API, WebSocket and router clients.
qelvo_add_test(tst_http_parts
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_http_parts.cpp
          ${CMAKE_CURRENT_LIST_DIR}/http_client.cpp
  FLOORS server LABELS unit)
