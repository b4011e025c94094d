qelvo_add_test(tst_extender_state SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_extender_state.cpp
  FLOORS extender)
qelvo_add_test(tst_extender_actions SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_extender_actions.cpp
  FLOORS extender)
