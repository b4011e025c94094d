# The control server: the router protocol's blocks alone, and qelvo-ctl serve against the
# simulator on a pseudo-terminal with router panels on loopback sockets.
qelvo_add_test(tst_router_protocol SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_router_protocol.cpp
  FLOORS server LABELS unit)

# The control service on one session against the simulator: the rules of every request.
qelvo_add_test(tst_control_service
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_control_service.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../common/devsim_process.cpp
  FLOORS server devsim LABELS integration TIMEOUT 180)
add_dependencies(tst_control_service qelvo-devsim)

qelvo_add_test(tst_server
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_server.cpp
          ${CMAKE_CURRENT_LIST_DIR}/router_client.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../ctl/ctl_process.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../ctl/devsim_requests.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../common/devsim_process.cpp
  FLOORS devsim
  LABELS integration
  TIMEOUT 300)
add_dependencies(tst_server qelvo-ctl qelvo-devsim)

# qelvo-pc-tool --serve: the desktop program in-process, a desk click reaching a panel.
qelvo_add_test(tst_serve_desktop
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_serve_desktop.cpp
          ${CMAKE_CURRENT_LIST_DIR}/router_client.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../ctl/ctl_process.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../common/devsim_process.cpp
  FLOORS app devsim LABELS gui TIMEOUT 180)
add_dependencies(tst_serve_desktop qelvo-devsim)

# The server's soak under the simulator's faults: 16 panels, 10,000 blocks (label soak only, run by
# ./test --soak).
add_test(NAME soak_server COMMAND python3 ${CMAKE_SOURCE_DIR}/tools/soak_server.py
  $<TARGET_FILE_DIR:qelvo-ctl>)
set_tests_properties(soak_server PROPERTIES LABELS soak TIMEOUT 3600)
