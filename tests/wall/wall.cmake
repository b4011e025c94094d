# The video wall: its model and layout exchange, the scene file, the page, and both against the
# simulator.
qelvo_add_test(tst_wall_model SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_wall_model.cpp FLOORS wall
  LABELS unit)
