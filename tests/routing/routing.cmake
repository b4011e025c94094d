qelvo_add_test(tst_routing_model SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_routing_model.cpp
  PARTS routing shell LABELS unit)
qelvo_add_test(tst_routing_page SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_routing_page.cpp
  UI LABELS gui)
