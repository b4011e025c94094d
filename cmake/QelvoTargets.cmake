# Helpers that turn the folder map into targets. Every folder under src/ is one static library
# named after it and declares once, in its own CMakeLists.txt, the floors it builds on; a test
# links the one floor it needs and gets everything below it.

set_property(GLOBAL PROPERTY QELVO_CORE_FLOORS "")
set_property(GLOBAL PROPERTY QELVO_UI_FLOORS "")

# A ThreadSanitizer build links every program with the hand-over hooks for the uninstrumented Qt
# library (tools/tsan_qt_sync.cpp); without them each queued call reads as a race.
if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=thread")
  add_library(qelvo_tsan_qt_sync OBJECT ${CMAKE_SOURCE_DIR}/tools/tsan_qt_sync.cpp)
  target_link_libraries(qelvo_tsan_qt_sync PUBLIC Qt6::Core)
  # The hooks' own check: clean hand-overs stay clean, a value touched on the wrong side of one
  # is still reported. Run through the tsan test preset, which sets the sanitizer's options.
  if(QELVO_BUILD_TESTS)
    enable_testing()
    add_executable(tsan_hooks_check ${CMAKE_SOURCE_DIR}/tools/tsan_hooks_check.cpp)
    target_link_libraries(tsan_hooks_check PRIVATE Qt6::Core qelvo_tsan_qt_sync)
    add_test(NAME tsan_hooks_ordered COMMAND tsan_hooks_check ordered)
    set_tests_properties(tsan_hooks_ordered PROPERTIES LABELS tsan TIMEOUT 60
      FAIL_REGULAR_EXPRESSION "ThreadSanitizer")
    foreach(mode racy-post racy-signal)
      add_test(NAME tsan_hooks_${mode} COMMAND tsan_hooks_check ${mode})
      set_tests_properties(tsan_hooks_${mode} PROPERTIES LABELS tsan TIMEOUT 60
        PASS_REGULAR_EXPRESSION "WARNING: ThreadSanitizer: data race")
    endforeach()
  endif()
endif()
# Links the hooks into a program of a ThreadSanitizer build; does nothing in other builds.
function(qelvo_link_tsan_hooks target)
  if(TARGET qelvo_tsan_qt_sync)
    target_link_libraries(${target} PRIVATE qelvo_tsan_qt_sync)
  endif()
endfunction()

# qelvo_add_floor(NAME [UI] [DEPENDS floor ...])
# Builds the .cpp files of the calling folder (not its subfolders) into the static library
# qelvo_<NAME>. UI floors (shell, widgets, */ui) use Qt Widgets and join qelvo_ui; the others
# join qelvo_core and never see a widget header.
function(qelvo_add_floor name)
  cmake_parse_arguments(ARG "UI" "" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(target qelvo_${name})
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC Qt6::Core Qt6::Network Qt6::SerialPort)
  foreach(dep IN LISTS ARG_DEPENDS)
    target_link_libraries(${target} PUBLIC qelvo_${dep})
  endforeach()
  if(ARG_UI)
    target_link_libraries(${target} PUBLIC Qt6::Widgets)
    set_property(GLOBAL APPEND PROPERTY QELVO_UI_FLOORS ${target})
  else()
    set_property(GLOBAL APPEND PROPERTY QELVO_CORE_FLOORS ${target})
  endif()
endfunction()

# A subsystem core: src/<name>/, a floor above device.
function(qelvo_add_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  qelvo_add_floor(${name} DEPENDS device ${ARG_DEPENDS})
endfunction()

# A subsystem's pages: src/<name>/ui/, built on its own core, the widgets toolkit and what it names.
function(qelvo_add_subsystem_ui name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  set(own "")
  if(TARGET qelvo_${name} OR EXISTS ${CMAKE_SOURCE_DIR}/src/${name}/CMakeLists.txt)
    set(own ${name})
  endif()
  qelvo_add_floor(${name}_ui UI DEPENDS ${own} widgets device ${ARG_DEPENDS})
endfunction()

# qelvo_core and qelvo_ui: every core floor, and every floor, for the programs that need the whole.
function(qelvo_add_aggregate_libraries)
  get_property(core GLOBAL PROPERTY QELVO_CORE_FLOORS)
  get_property(ui GLOBAL PROPERTY QELVO_UI_FLOORS)
  add_library(qelvo_core INTERFACE)
  target_link_libraries(qelvo_core INTERFACE ${core})
  add_library(qelvo_ui INTERFACE)
  target_link_libraries(qelvo_ui INTERFACE qelvo_core ${ui})
  foreach(program qelvo-devsim qelvo-ctl qelvo-pc-tool)
    if(TARGET ${program})
      qelvo_link_tsan_hooks(${program})
    endif()
  endforeach()
endfunction()

# qelvo_add_test(tst_name SOURCES a.cpp ... [FLOORS routing_ui ...] [LABELS unit ...]
#                [SCREEN 1600x900] [SPLIT])
# FLOORS names the floors the test needs (their lower floors come along); without FLOORS it
# links the whole program (qelvo_ui). Windows open on an offscreen screen of SCREEN pixels
# (tests/common/offscreen_<SCREEN>.json), 1920 x 1200 by default. SPLIT registers one CTest
# entry per test function (tst_name.function, each with the test's labels and timeout), so that
# a long program runs in parallel; its functions must not depend on each other. The functions
# are listed by the program itself after each build.
function(qelvo_add_test name)
  cmake_parse_arguments(ARG "SPLIT;THREADED" "TIMEOUT;SCREEN" "SOURCES;FLOORS;LABELS;ARGS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  if(ARG_FLOORS)
    foreach(floor IN LISTS ARG_FLOORS)
      target_link_libraries(${name} PRIVATE qelvo_${floor})
    endforeach()
  else()
    target_link_libraries(${name} PRIVATE qelvo_ui)
  endif()
  target_link_libraries(${name} PRIVATE Qt6::Test)
  qelvo_link_tsan_hooks(${name})
  if(NOT ARG_SPLIT)
    add_test(NAME ${name} COMMAND ${name} ${ARG_ARGS})
  endif()
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  # Tests whose code runs on several threads also carry the label the ThreadSanitizer preset runs.
  if(ARG_THREADED)
    list(APPEND ARG_LABELS threaded)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  if(NOT ARG_SCREEN)
    set(ARG_SCREEN 1920x1200)
  endif()
  set(screen ${CMAKE_SOURCE_DIR}/tests/common/offscreen_${ARG_SCREEN}.json)
  set(environment
    "QT_QPA_PLATFORM=offscreen:configfile=${screen};QELVO_BIN_DIR=${CMAKE_BINARY_DIR}/bin")
  if(ARG_SPLIT)
    qelvo_split_test(${name} "${ARG_LABELS}" ${ARG_TIMEOUT} "${environment}" ${ARG_ARGS})
    return()
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "${environment}")
endfunction()

# The entries of a SPLIT test: the build lists the program's functions into a file, and CTest
# reads it through an include file that adds one entry per function. Before the first build
# the include file finds no list and registers the whole program under its own name.
function(qelvo_split_test name labels timeout environment)
  set(functions_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_functions.cmake)
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D TEST_EXECUTABLE=$<TARGET_FILE:${name}> -D OUTPUT=${functions_file}
            -P ${CMAKE_SOURCE_DIR}/cmake/QelvoSplitTest.cmake
    BYPRODUCTS ${functions_file}
    VERBATIM)
  set(arguments "")
  foreach(argument IN LISTS ARGN)
    string(APPEND arguments " [==[${argument}]==]")
  endforeach()
  set(properties "LABELS [==[${labels}]==] TIMEOUT ${timeout} ENVIRONMENT [==[${environment}]==]")
  set(program "[==[$<TARGET_FILE:${name}>]==]")
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_tests.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT "set(qelvo_test_functions \"\")
if(EXISTS [==[${functions_file}]==])
  include([==[${functions_file}]==])
endif()
if(qelvo_test_functions)
  foreach(function IN LISTS qelvo_test_functions)
    add_test(${name}.\${function} ${program} \${function}${arguments})
    set_tests_properties(${name}.\${function} PROPERTIES ${properties})
  endforeach()
else()
  add_test(${name} ${program}${arguments})
  set_tests_properties(${name} PROPERTIES ${properties})
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
