# The source tree's floors: every include points down.
qelvo_add_test(tst_include_floors SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_include_floors.cpp
  FLOORS base)
target_compile_definitions(tst_include_floors PRIVATE QELVO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
