qelvo_add_test(tst_extender_panel SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_extender_panel.cpp
  FLOORS extender_ui LABELS gui)
