# The network module: datagrams, field coding and session without windows; the network and UART
# pages offscreen; search, configuration and connect against qelvo-devsim on loopback.
foreach(test tst_search_datagrams tst_module_fields tst_module_session)
  qelvo_add_test(${test} SOURCES ${CMAKE_CURRENT_LIST_DIR}/${test}.cpp FLOORS netmodule)
endforeach()
qelvo_add_test(tst_network_page SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_network_page.cpp
  FLOORS netmodule_ui LABELS gui)
qelvo_add_test(tst_module_end_to_end
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_module_end_to_end.cpp
          ${CMAKE_SOURCE_DIR}/tests/common/devsim_process.cpp
  FLOORS netmodule LABELS integration TIMEOUT 90)
add_dependencies(tst_module_end_to_end qelvo-devsim)
qelvo_add_test(tst_uart_page
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_uart_page.cpp
          ${CMAKE_SOURCE_DIR}/tests/common/devsim_process.cpp
  FLOORS netmodule_ui LABELS gui integration)
add_dependencies(tst_uart_page qelvo-devsim)
qelvo_add_test(tst_module_operations
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_module_operations.cpp
          ${CMAKE_SOURCE_DIR}/tests/common/devsim_process.cpp
  FLOORS netmodule LABELS integration TIMEOUT 90)
add_dependencies(tst_module_operations qelvo-devsim)
