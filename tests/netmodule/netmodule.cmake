# The network module: datagrams, field coding and session without windows; the network and UART
# pages offscreen; search, configuration and connect against qelvo-devsim on loopback.
foreach(test tst_search_datagrams tst_module_fields tst_module_session)
  qelvo_add_test(${test} SOURCES ${CMAKE_CURRENT_LIST_DIR}/${test}.cpp FLOORS netmodule)
endforeach()
