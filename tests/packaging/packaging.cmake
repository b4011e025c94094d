# The installation and the shipped files: the installed programs against the simulator, the
# desktop entry and metainfo checks, the shipped language files, and the pictures at HiDPI.
qelvo_add_test(tst_installation SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_installation.cpp
  FLOORS base LABELS integration TIMEOUT 300)
target_link_libraries(tst_installation PRIVATE Qt6::Gui)
set_property(TEST tst_installation APPEND PROPERTY ENVIRONMENT
  "QELVO_CMAKE=${CMAKE_COMMAND};QELVO_BUILD_DIR=${CMAKE_BINARY_DIR}")
# Everything `cmake --install` copies must be built first.
add_dependencies(tst_installation qelvo-pc-tool qelvo-ctl qelvo-devsim qelvo_install_files
  qelvo_debian_changelog)

qelvo_add_test(tst_shipped_files SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_shipped_files.cpp
  FLOORS base LABELS unit)
target_compile_definitions(tst_shipped_files PRIVATE
  QELVO_RESOURCES_DIR="${CMAKE_SOURCE_DIR}/resources")

qelvo_add_test(tst_hidpi_pictures SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_hidpi_pictures.cpp
  FLOORS shell LABELS gui)

qelvo_add_test(tst_chinese_pages
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_chinese_pages.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../common/devsim_process.cpp
  FLOORS app devsim LABELS gui TIMEOUT 180 SCREEN 1920x1200)
add_dependencies(tst_chinese_pages qelvo-devsim)
