# The OSD, clock and glyph verbs of qelvo-ctl against qelvo-devsim over a pseudo-terminal.
qelvo_add_test(tst_ctl_osd
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ctl_osd.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ctl_process.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../common/devsim_process.cpp
  FLOORS devsim osd
  LABELS integration
  TIMEOUT 300)
# The program and the simulator must be built before this test runs.
add_dependencies(tst_ctl_osd qelvo-ctl qelvo-devsim)
