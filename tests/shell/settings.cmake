qelvo_add_test(tst_ini_file SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ini_file.cpp PARTS shell LABELS unit)
qelvo_add_test(tst_settings SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_settings.cpp PARTS shell LABELS unit)
qelvo_add_test(tst_text_tables SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_text_tables.cpp PARTS shell LABELS unit)
