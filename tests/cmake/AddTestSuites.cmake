# Run after a test program is built: registers one CTest test per GoogleTest
# suite of it, each running that suite's tests in one process. A process a
# test costs more in start-up (loading Qt, an application object, a
# temporary root) than most tests themselves.
#   -D TEST_EXECUTABLE=... -D CTEST_FILE=... -D TEST_WORKING_DIR=...
#   [-D "TEST_PROPERTIES=LABELS x RUN_SERIAL TRUE"] (more properties of each)
cmake_minimum_required(VERSION 3.20)

execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env QT_QPA_PLATFORM=offscreen "${TEST_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${TEST_WORKING_DIR}"
  OUTPUT_VARIABLE listing
  RESULT_VARIABLE result
  TIMEOUT 60)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${result}):\n${listing}")
endif()

# Values printed after '#' may hold anything, semicolons too.
string(REGEX REPLACE "[ ]+#[^\n]*" "" listing "${listing}")
string(REPLACE ";" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")

get_filename_component(program "${TEST_EXECUTABLE}" NAME)
set(script "")
set(suite "")
set(enabled 0)
macro(flush_suite)
  if(NOT suite STREQUAL "" AND enabled GREATER 0 AND NOT suite MATCHES "^DISABLED_|/DISABLED_")
    # Named with the program: two programs of one folder may share a suite name.
    set(name "${program}:${suite}")
    string(APPEND script
      "add_test([==[${name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${TEST_WORKING_DIR}]==]"
      " ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT 600 ${TEST_PROPERTIES})\n")
  endif()
endmacro()
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ ].*)\\.$")
    set(next "${CMAKE_MATCH_1}")
    flush_suite()
    set(suite "${next}")
    set(enabled 0)
  elseif(line MATCHES "^  ([^ ].*)$" AND NOT CMAKE_MATCH_1 MATCHES "^DISABLED_")
    math(EXPR enabled "${enabled} + 1")
  endif()
endforeach()
flush_suite()

file(WRITE "${CTEST_FILE}" "${script}")
