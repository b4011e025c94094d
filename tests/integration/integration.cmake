qelvo_add_test(tst_end_to_end
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_end_to_end.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../common/devsim_process.cpp
  FLOORS devsim
  LABELS integration
  TIMEOUT 300
  SPLIT)
# The program and the simulator must be built before this test runs.
add_dependencies(tst_end_to_end qelvo-pc-tool qelvo-devsim)
