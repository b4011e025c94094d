qelvo_add_test(tst_page_table SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_page_table.cpp
  FLOORS shell LABELS unit)
qelvo_add_test(tst_main_window SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_main_window.cpp
  FLOORS shell LABELS gui)
