qelvo_add_test(tst_startup_notifier SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_startup_notifier.cpp
  FLOORS app)
qelvo_add_test(tst_screenshot SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_screenshot.cpp FLOORS app
  LABELS gui)
qelvo_add_test(tst_desktop_exit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_desktop_exit.cpp FLOORS base
  LABELS integration)
qelvo_add_test(tst_lazy_pages
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_lazy_pages.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../common/devsim_process.cpp
  FLOORS app devsim LABELS gui integration TIMEOUT 120)
