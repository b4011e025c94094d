qelvo_add_test(tst_board_states SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_board_states.cpp
  PARTS link extender shell signal LABELS unit)
