# The advanced switch: step planner and loop machine, page model and LCM display, the loop
# worker against qelvo-devsim, and the page.
foreach(test tst_step_planner tst_switch_loop_machine tst_advswitch_models)
  qelvo_add_test(${test} SOURCES ${CMAKE_CURRENT_LIST_DIR}/${test}.cpp FLOORS advswitch THREADED)
endforeach()
qelvo_add_test(tst_loop_worker SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_loop_worker.cpp
  ${CMAKE_SOURCE_DIR}/tests/common/devsim_process.cpp
  FLOORS advswitch LABELS integration THREADED)
add_dependencies(tst_loop_worker qelvo-devsim)
qelvo_add_test(tst_advanced_switch_page SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_advanced_switch_page.cpp
  FLOORS advswitch_ui shell LABELS gui THREADED)
