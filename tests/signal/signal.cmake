# The signal settings and fine-tune models, their pages, and both against the simulator.
qelvo_add_test(tst_board_rows SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_board_rows.cpp
  FLOORS signal)
qelvo_add_test(tst_signal_settings_model
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_signal_settings_model.cpp
          ${CMAKE_CURRENT_LIST_DIR}/signal_fixtures.h
  FLOORS signal)
qelvo_add_test(tst_fine_tune_model
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_fine_tune_model.cpp
          ${CMAKE_CURRENT_LIST_DIR}/signal_fixtures.h
  FLOORS signal)
qelvo_add_test(tst_signal_pages
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_signal_pages.cpp ${CMAKE_CURRENT_LIST_DIR}/signal_fixtures.h
          ${CMAKE_CURRENT_LIST_DIR}/signal_window.h
  FLOORS shell signal_ui LABELS gui)
qelvo_add_test(tst_signal_end_to_end
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_signal_end_to_end.cpp
          ${CMAKE_SOURCE_DIR}/tests/common/devsim_process.cpp
  FLOORS shell signal_ui LABELS integration TIMEOUT 300)
add_dependencies(tst_signal_end_to_end qelvo-devsim)
qelvo_add_test(tst_signal_operations
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_signal_operations.cpp
          ${CMAKE_CURRENT_LIST_DIR}/signal_fixtures.h
          ${CMAKE_SOURCE_DIR}/tests/common/devsim_process.cpp
  FLOORS signal LABELS integration TIMEOUT 300)
add_dependencies(tst_signal_operations qelvo-devsim)
