# Reliability: hostile files at start, saves killed midway, two instances, a full disk, and the soak under faults
# (label soak only, so that it runs with ./test --soak and never in the default run).
qelvo_add_test(tst_hostile_start
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_hostile_start.cpp
  FLOORS base
  LABELS integration
  TIMEOUT 300)
add_dependencies(tst_hostile_start qelvo-pc-tool)
qelvo_add_test(tst_instance_lock
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_instance_lock.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../ctl/ctl_process.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../common/devsim_process.cpp
  FLOORS devsim
  LABELS integration
  TIMEOUT 300)
add_dependencies(tst_instance_lock qelvo-ctl qelvo-devsim)
qelvo_add_test(tst_crash_safe_save
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_crash_safe_save.cpp
  FLOORS wall
  LABELS integration)
qelvo_add_test(tst_full_disk
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_full_disk.cpp
  FLOORS wall edid osd
  LABELS integration)
add_test(NAME soak COMMAND ${CMAKE_SOURCE_DIR}/tools/soak.sh $<TARGET_FILE_DIR:qelvo-pc-tool>)
set_tests_properties(soak PROPERTIES LABELS soak TIMEOUT 3600)
# The soak's traffic-log check itself, on small logs.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_test(NAME tst_soak_log_check
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/tst_soak_log_check.py)
  set_tests_properties(tst_soak_log_check PROPERTIES LABELS unit TIMEOUT 60)
endif()
qelvo_add_test(tst_ctl_command_line
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ctl_command_line.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../ctl/ctl_process.cpp
  FLOORS base
  LABELS integration)
add_dependencies(tst_ctl_command_line qelvo-ctl)
# The desktop half of the soak: the desktop program built in-process, driven through its widgets
# by tools/soak.sh. A program of its own, not a test: it runs only inside the soak.
add_executable(soak_desktop
  ${CMAKE_CURRENT_LIST_DIR}/soak_desktop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../common/devsim_process.cpp)
target_include_directories(soak_desktop PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(soak_desktop PRIVATE qelvo_app Qt6::Test)
add_dependencies(soak_desktop qelvo-devsim)
