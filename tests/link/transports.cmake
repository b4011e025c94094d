# The serial, network and search transports and the device link's send routine.
qelvo_add_test(tst_transport_rules SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_transport_rules.cpp
  FLOORS link THREADED)
foreach(test tst_serial_transport tst_network_transport tst_search_link)
  qelvo_add_test(${test} SOURCES ${CMAKE_CURRENT_LIST_DIR}/${test}.cpp FLOORS link
    LABELS integration THREADED)
endforeach()
qelvo_add_test(tst_device_link SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_device_link.cpp
  ${CMAKE_SOURCE_DIR}/tests/common/devsim_process.cpp
  FLOORS link LABELS integration THREADED)
add_dependencies(tst_device_link qelvo-devsim)
# The whole connect flow against a module that is not there: half a minute of probes and timers.
qelvo_add_test(tst_unreachable_device SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_unreachable_device.cpp
  FLOORS device LABELS integration TIMEOUT 120 THREADED)
