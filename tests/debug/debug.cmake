# The raw hex send, the traffic log model and the debug window.
qelvo_add_test(tst_hex_send SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_hex_send.cpp FLOORS debug)
qelvo_add_test(tst_traffic_log_model SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_traffic_log_model.cpp
  FLOORS debug THREADED)
qelvo_add_test(tst_debug_window SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_debug_window.cpp
  FLOORS debug_ui LABELS gui)
