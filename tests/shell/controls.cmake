qelvo_add_test(tst_layout_solver SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_layout_solver.cpp
  PARTS shell LABELS unit)

qelvo_add_test(tst_account_digests SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_account_digests.cpp
  PARTS shell LABELS unit)

qelvo_add_test(tst_control_widgets SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_control_widgets.cpp
  UI LABELS gui)

# Both read the accounts.ini that ships with the program.
foreach(test tst_account_digests tst_control_widgets)
  target_compile_definitions(${test} PRIVATE
    QELVO_ACCOUNTS_INI="${CMAKE_SOURCE_DIR}/resources/accounts.ini")
endforeach()
