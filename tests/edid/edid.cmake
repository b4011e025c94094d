# The EDID buffer and hex view text, .bin files and part request sequences.
qelvo_add_test(tst_edid SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_edid.cpp FLOORS edid)
# The EDID read and write operations against qelvo-devsim.
qelvo_add_test(tst_edid_operations
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_edid_operations.cpp
          ${CMAKE_SOURCE_DIR}/tests/common/devsim_process.cpp
  FLOORS edid devsim LABELS integration)
add_dependencies(tst_edid_operations qelvo-devsim)
