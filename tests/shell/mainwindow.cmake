qelvo_add_test(tst_page_table SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_page_table.cpp
  FLOORS shell LABELS unit)
qelvo_add_test(tst_main_window SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_main_window.cpp
  FLOORS shell wall_ui LABELS gui)
qelvo_add_test(tst_connection_bar SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_connection_bar.cpp
  FLOORS shell LABELS gui)
# The same window on a 1600 x 900 screen, where the 32 x 16 main page must scroll.
qelvo_add_test(tst_main_window_1600x900 SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_main_window.cpp
  FLOORS shell wall_ui LABELS gui SCREEN 1600x900 ARGS windowFitsTheScreenAndThePageScrolls gridShowsAllRowsBeforeAnyAnswer)
# At 200 % on a 1600 x 900 screen (800 x 450 logical pixels) every page must scroll both ways.
qelvo_add_test(tst_main_window_1600x900_scale2 SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_main_window.cpp
  FLOORS shell wall_ui LABELS gui SCREEN 1600x900_scale2 ARGS fixedPageScrollsBothWaysInASmallWindow)
foreach(variant tst_main_window tst_main_window_1600x900 tst_main_window_1600x900_scale2)
  target_compile_definitions(${variant} PRIVATE
    QELVO_ACCOUNTS_INI="${CMAKE_SOURCE_DIR}/resources/accounts.ini")
endforeach()
