# The file by which qelvo-ctl finds a running control server: its reading and its rules.
qelvo_add_test(tst_server_discovery SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_server_discovery.cpp
  FLOORS server LABELS unit)
