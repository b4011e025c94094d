qelvo_add_test(tst_control_widgets SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_control_widgets.cpp
  FLOORS shell LABELS gui)
target_compile_definitions(tst_control_widgets PRIVATE
  QELVO_ACCOUNTS_INI="${CMAKE_SOURCE_DIR}/resources/accounts.ini")
