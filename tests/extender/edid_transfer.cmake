# The extender's EDID transfer and the firmware upgrade hand-over.
qelvo_add_test(tst_edid_transfer SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_edid_transfer.cpp
  FLOORS extender)
qelvo_add_test(tst_upgrade_handover SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_upgrade_handover.cpp
  FLOORS extender)
qelvo_add_test(tst_edid_panel SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_edid_panel.cpp
  FLOORS extender_ui LABELS gui)
qelvo_add_test(tst_edid_devsim SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_edid_devsim.cpp
  ${CMAKE_SOURCE_DIR}/tests/common/devsim_process.cpp
  FLOORS extender_ui devsim LABELS integration TIMEOUT 300 SPLIT)
add_dependencies(tst_edid_devsim qelvo-devsim)
