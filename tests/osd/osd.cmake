qelvo_add_test(tst_osd_text SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_osd_text.cpp FLOORS osd LABELS unit)
qelvo_add_test(tst_osd_model SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_osd_model.cpp FLOORS osd
  LABELS unit)
qelvo_add_test(tst_osd_page SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_osd_page.cpp FLOORS osd_ui
  LABELS gui)
target_compile_definitions(tst_osd_page PRIVATE
  QELVO_RESOURCES_DIR="${CMAKE_SOURCE_DIR}/resources")
qelvo_add_test(tst_osd_end_to_end
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_osd_end_to_end.cpp
          ${CMAKE_SOURCE_DIR}/tests/common/devsim_process.cpp
  FLOORS osd_ui LABELS integration TIMEOUT 120 SPLIT)
add_dependencies(tst_osd_end_to_end qelvo-devsim)
qelvo_add_test(tst_osd_files SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_osd_files.cpp FLOORS osd
  LABELS unit)
qelvo_add_test(tst_osd_operations
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_osd_operations.cpp
          ${CMAKE_SOURCE_DIR}/tests/common/devsim_process.cpp
  FLOORS osd LABELS integration TIMEOUT 120)
add_dependencies(tst_osd_operations qelvo-devsim)
