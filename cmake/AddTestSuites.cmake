# Runs inside ctest: lists the cases of one GoogleTest binary and adds one
# test per suite (--gtest_filter=Suite.*). A process per suite, not per case,
# keeps the sanitizers' start-up cost from dominating the run while a failing
# test still names its suite. Set by the including file:
#   BRINDLE_SUITE_BINARY, BRINDLE_SUITE_WORKDIR, BRINDLE_SUITE_TIMEOUT,
#   BRINDLE_SUITE_LABELS, BRINDLE_SUITE_DISPLAY, BRINDLE_SUITE_ENVIRONMENT
get_filename_component(brindle_suite_target "${BRINDLE_SUITE_BINARY}" NAME)
if(NOT EXISTS "${BRINDLE_SUITE_BINARY}")
  add_test("${brindle_suite_target}_NOT_BUILT" "${BRINDLE_SUITE_BINARY}")
  return()
endif()
# The listing is kept beside the binary until the binary changes: every ctest
# call reads this file, and a sanitizer build's binary takes a while to start.
set(brindle_suite_cache "${BRINDLE_SUITE_BINARY}.suites")
if(EXISTS "${brindle_suite_cache}" AND NOT "${BRINDLE_SUITE_BINARY}" IS_NEWER_THAN "${brindle_suite_cache}")
  file(READ "${brindle_suite_cache}" brindle_suite_listing)
  set(brindle_suite_status 0)
else()
  execute_process(COMMAND "${BRINDLE_SUITE_BINARY}" --gtest_list_tests
    WORKING_DIRECTORY "${BRINDLE_SUITE_WORKDIR}"
    OUTPUT_VARIABLE brindle_suite_listing RESULT_VARIABLE brindle_suite_status TIMEOUT 120)
  if(brindle_suite_status EQUAL 0)
    file(WRITE "${brindle_suite_cache}" "${brindle_suite_listing}")
  endif()
endif()
if(NOT brindle_suite_status EQUAL 0)
  # The binary cannot even list its cases: one test that runs it shows why.
  add_test("${brindle_suite_target}_LIST_FAILED" "${BRINDLE_SUITE_BINARY}" --gtest_list_tests)
  return()
endif()
string(REPLACE ";" "\\;" brindle_suite_listing "${brindle_suite_listing}")
string(REPLACE "\n" ";" brindle_suite_lines "${brindle_suite_listing}")
foreach(brindle_suite_line IN LISTS brindle_suite_lines)
  # Suite lines start in the first column and end with a dot; typed suites
  # carry a "# TypeParam" comment after it.
  if(brindle_suite_line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(brindle_suite_name "${CMAKE_MATCH_1}")
    add_test("${brindle_suite_name}" "${BRINDLE_SUITE_BINARY}" "--gtest_filter=${brindle_suite_name}.*")
    set_tests_properties("${brindle_suite_name}" PROPERTIES
      WORKING_DIRECTORY "${BRINDLE_SUITE_WORKDIR}"
      ENVIRONMENT "${BRINDLE_SUITE_ENVIRONMENT}")
    if(BRINDLE_SUITE_TIMEOUT)
      set_tests_properties("${brindle_suite_name}" PROPERTIES TIMEOUT "${BRINDLE_SUITE_TIMEOUT}")
    endif()
    if(BRINDLE_SUITE_LABELS)
      set_tests_properties("${brindle_suite_name}" PROPERTIES LABELS "${BRINDLE_SUITE_LABELS}")
    endif()
    if(BRINDLE_SUITE_DISPLAY)
      set_tests_properties("${brindle_suite_name}" PROPERTIES RESOURCE_LOCK test_display)
    endif()
  endif()
endforeach()
