# Build step of a split test (qelvo_add_test SPLIT): asks the test program for its test
# functions and writes them to OUTPUT as the list qelvo_test_functions, which the test's CTest
# include file turns into one entry per function.
# cmake -D TEST_EXECUTABLE=... -D OUTPUT=... -P QelvoSplitTest.cmake
set(ENV{QT_QPA_PLATFORM} offscreen)
# Listing allocates nothing worth a leak report in a sanitizer build.
set(ENV{ASAN_OPTIONS} detect_leaks=0)
execute_process(COMMAND "${TEST_EXECUTABLE}" -functions
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result)
string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*\\(\\)" functions "${listing}")
list(TRANSFORM functions REPLACE "\\(\\)$" "")
if(NOT result EQUAL 0 OR NOT functions)
  message(FATAL_ERROR "cannot list the test functions of ${TEST_EXECUTABLE} (exit ${result}): "
    "${errors}")
endif()
file(WRITE "${OUTPUT}.new" "set(qelvo_test_functions \"${functions}\")\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
