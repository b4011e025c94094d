# The web panel in headless Chromium (Selenium) against qelvo-ctl serve on the simulator: one
# test per group, so that they run side by side, each with its own simulator, server and ports.
foreach(group PanelTest WideMatrixTest WallTest ConnectionTest TokenTest)
  add_test(NAME panel_browser_${group}
    COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/tst_panel_browser.py
            $<TARGET_FILE_DIR:qelvo-ctl> ${group})
  set_tests_properties(panel_browser_${group} PROPERTIES LABELS browser TIMEOUT 300
    SKIP_REGULAR_EXPRESSION "skipped '")
endforeach()
