# The video wall: its model and layout exchange, the scene file, the page, and both against the
# simulator.
qelvo_add_test(tst_wall_model SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_wall_model.cpp FLOORS wall
  LABELS unit)
qelvo_add_test(tst_wall_devsim
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_wall_devsim.cpp
          ${CMAKE_SOURCE_DIR}/tests/common/devsim_process.cpp
  FLOORS wall LABELS integration TIMEOUT 180)
add_dependencies(tst_wall_devsim qelvo-devsim)
qelvo_add_test(tst_wall_scenes SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_wall_scenes.cpp FLOORS wall
  LABELS unit)
qelvo_add_test(tst_video_wall_page SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_video_wall_page.cpp
  FLOORS wall_ui LABELS gui)
qelvo_add_test(tst_wall_page_devsim
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_wall_page_devsim.cpp
          ${CMAKE_SOURCE_DIR}/tests/common/devsim_process.cpp
  FLOORS wall_ui LABELS integration gui TIMEOUT 180)
add_dependencies(tst_wall_page_devsim qelvo-devsim)
# The switch operation against the simulator.
qelvo_add_test(tst_switch_routes_operation
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_switch_routes_operation.cpp
          ${CMAKE_SOURCE_DIR}/tests/common/devsim_process.cpp
          ${CMAKE_SOURCE_DIR}/tests/ctl/devsim_requests.cpp
          ${CMAKE_SOURCE_DIR}/tests/ctl/ctl_process.cpp
  FLOORS wall LABELS integration TIMEOUT 180)
add_dependencies(tst_switch_routes_operation qelvo-devsim)
# The wall's read and verified change against the simulator.
qelvo_add_test(tst_wall_operations
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_wall_operations.cpp
          ${CMAKE_SOURCE_DIR}/tests/common/devsim_process.cpp
  FLOORS wall LABELS integration TIMEOUT 180)
add_dependencies(tst_wall_operations qelvo-devsim)
# Recalling presets against the simulator.
qelvo_add_test(tst_preset_recall_operation
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_preset_recall_operation.cpp
          ${CMAKE_SOURCE_DIR}/tests/common/devsim_process.cpp
          ${CMAKE_SOURCE_DIR}/tests/ctl/devsim_requests.cpp
          ${CMAKE_SOURCE_DIR}/tests/ctl/ctl_process.cpp
  FLOORS wall LABELS integration TIMEOUT 180)
add_dependencies(tst_preset_recall_operation qelvo-devsim)
