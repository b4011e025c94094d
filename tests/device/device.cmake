# The device session: board states, connect flow and the response dispatch.
qelvo_add_test(tst_board_states SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_board_states.cpp
  FLOORS device THREADED)
qelvo_add_test(tst_connect_flow SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_connect_flow.cpp
  FLOORS device THREADED)
qelvo_add_test(tst_response_dispatch SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_response_dispatch.cpp
  FLOORS device THREADED)
qelvo_add_test(tst_device_operation SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_device_operation.cpp
  FLOORS device)
qelvo_add_test(tst_device_session SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_device_session.cpp
          ${CMAKE_SOURCE_DIR}/tests/common/devsim_process.cpp
  FLOORS device LABELS integration THREADED)
add_dependencies(tst_device_session qelvo-devsim)
