# The serial, network and search transports and the device link's send routine.
qelvo_add_test(tst_transport_rules SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_transport_rules.cpp
  PARTS link extender shell signal LABELS unit)
qelvo_add_test(tst_serial_transport SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_serial_transport.cpp
  PARTS link extender shell signal LABELS integration)
qelvo_add_test(tst_network_transport SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_network_transport.cpp
  PARTS link extender shell signal LABELS integration)
qelvo_add_test(tst_search_link SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_search_link.cpp
  PARTS link extender shell signal LABELS integration)
qelvo_add_test(tst_device_link SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_device_link.cpp
  ${CMAKE_SOURCE_DIR}/tests/common/devsim_process.cpp
  PARTS link extender shell signal LABELS integration)
