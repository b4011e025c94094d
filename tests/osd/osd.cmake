qelvo_add_test(tst_osd_text SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_osd_text.cpp FLOORS osd LABELS unit)
qelvo_add_test(tst_osd_model SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_osd_model.cpp FLOORS osd
  LABELS unit)
qelvo_add_test(tst_osd_page SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_osd_page.cpp FLOORS osd_ui
  LABELS gui)
