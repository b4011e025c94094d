qelvo_add_test(tst_answer_transcoder
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_answer_transcoder.cpp
  LABELS unit)
qelvo_add_test(tst_extender_lines
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_extender_lines.cpp
  LABELS unit)
qelvo_add_test(tst_extender_pair_sim
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_extender_pair_sim.cpp
          ${CMAKE_SOURCE_DIR}/src/devsim/extender_pair_sim.cpp
  LABELS unit)
