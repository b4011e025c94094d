# The ground floor: INI mechanism, settings, texts, account digests, layout solver.
qelvo_add_test(tst_ini_file SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ini_file.cpp FLOORS base)
qelvo_add_test(tst_atomic_file SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_atomic_file.cpp FLOORS base)
qelvo_add_test(tst_settings SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_settings.cpp FLOORS base)
qelvo_add_test(tst_text_tables SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_text_tables.cpp FLOORS base)
qelvo_add_test(tst_layout_solver SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_layout_solver.cpp
  FLOORS base)
qelvo_add_test(tst_account_digests SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_account_digests.cpp
  FLOORS base)
target_compile_definitions(tst_account_digests PRIVATE
  QELVO_ACCOUNTS_INI="${CMAKE_SOURCE_DIR}/resources/accounts.ini")
