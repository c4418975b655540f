# cmake -DTEST_EXECUTABLE=<program> -DTEST_WORKING_DIR=<dir> -DCTEST_FILE=<file>
#       -DTIMEOUT=<seconds> -P discover_tests.cmake
# Lists the tests of a GoogleTest program and writes one CTest test for
# each into CTEST_FILE, named as GoogleTest names it: Suite.Test, and
# Suite/Name.Test for a typed test, Name being what the suite's name
# generator gives the type. The type itself, which GoogleTest prints as a
# comment beside the suite and which can run to hundreds of characters, is
# left out.
cmake_minimum_required(VERSION 3.20)
execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
                WORKING_DIRECTORY "${TEST_WORKING_DIR}"
                TIMEOUT ${TIMEOUT}
                OUTPUT_VARIABLE output
                ERROR_VARIABLE errors
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR
          "Listing the tests of ${TEST_EXECUTABLE} failed (${result}):\n"
          "${output}${errors}")
endif()
# The comments go before the output is split into lines: a type's name may
# hold brackets or semicolons, which a CMake list does not keep.
string(REGEX REPLACE "  #[^\n]*" "" output "${output}")
string(REPLACE "\n" ";" lines "${output}")
set(script "")
set(suite "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.$")
    set(suite "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^  ([A-Za-z_][A-Za-z0-9_/]*)$" AND NOT suite STREQUAL "")
    set(name "${suite}.${CMAKE_MATCH_1}")
    string(APPEND script
           "add_test([==[${name}]==] [==[${TEST_EXECUTABLE}]==] "
           "[==[--gtest_filter=${name}]==] --gtest_also_run_disabled_tests)\n"
           "set_tests_properties([==[${name}]==] PROPERTIES "
           "WORKING_DIRECTORY [==[${TEST_WORKING_DIR}]==] "
           "SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==])\n")
    if(name MATCHES "(^|[./])DISABLED_")
      string(APPEND script
             "set_tests_properties([==[${name}]==] PROPERTIES DISABLED TRUE)\n")
    endif()
  elseif(NOT line STREQUAL "" AND NOT line MATCHES "^Running main\\(\\) from ")
    # A line of another shape would drop its tests without a word.
    message(FATAL_ERROR
            "Cannot read the test listing of ${TEST_EXECUTABLE} at: ${line}")
  endif()
endforeach()
file(WRITE "${CTEST_FILE}" "${script}")
