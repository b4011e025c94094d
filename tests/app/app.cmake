qelvo_add_test(tst_startup_notifier SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_startup_notifier.cpp
  ${CMAKE_SOURCE_DIR}/src/app/startup_notifier.cpp FLOORS base)
qelvo_add_test(tst_screenshot SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_screenshot.cpp
  ${CMAKE_SOURCE_DIR}/src/app/screenshot_request.cpp FLOORS widgets LABELS gui)
