qelvo_add_test(tst_routing_model SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_routing_model.cpp
  FLOORS routing LABELS unit)
qelvo_add_test(tst_routing_page SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_routing_page.cpp
  FLOORS routing_ui LABELS gui)
qelvo_add_test(tst_port_name_store SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_port_name_store.cpp
  FLOORS routing LABELS unit)
qelvo_add_test(tst_port_names_csv SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_port_names_csv.cpp
  FLOORS routing LABELS unit)
qelvo_add_test(tst_preset_store SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_preset_store.cpp
  FLOORS routing LABELS unit)
qelvo_add_test(tst_presets_page
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_presets_page.cpp
          ${CMAKE_SOURCE_DIR}/tests/common/devsim_process.cpp
          ${CMAKE_SOURCE_DIR}/tests/ctl/devsim_requests.cpp
          ${CMAKE_SOURCE_DIR}/tests/ctl/ctl_process.cpp
  FLOORS routing_ui LABELS gui TIMEOUT 120)
add_dependencies(tst_presets_page qelvo-devsim)
qelvo_add_test(tst_finding_ports SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_finding_ports.cpp
  FLOORS routing_ui LABELS gui)
