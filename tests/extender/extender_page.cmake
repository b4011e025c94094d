qelvo_add_test(tst_extender_state SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_extender_state.cpp
  LABELS unit)
qelvo_add_test(tst_extender_actions SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_extender_actions.cpp
  LABELS unit)
qelvo_add_test(tst_extender_panel SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_extender_panel.cpp
  UI LABELS gui)
