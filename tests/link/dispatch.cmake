qelvo_add_test(tst_matrix_commands SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_matrix_commands.cpp
  PARTS link extender shell signal LABELS unit)
qelvo_add_test(tst_response_dispatch SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_response_dispatch.cpp
  PARTS link extender shell signal LABELS unit)
qelvo_add_test(tst_connect_flow SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_connect_flow.cpp
  PARTS link extender shell signal LABELS unit)
qelvo_add_test(tst_module_config SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_module_config.cpp
  PARTS link extender shell signal LABELS unit)
