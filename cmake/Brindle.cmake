# Shared build rules for every subsystem library, its tests and fuzz targets.

set(BRINDLE_WARNINGS -Wall -Wextra)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # Mixin templates declare hooks that only some of their bases make virtual,
  # so "override" cannot be written on them; and overloads a class hides are
  # still reached through the interface they belong to. gcc's -Wall warns of
  # neither.
  list(APPEND BRINDLE_WARNINGS -Wno-inconsistent-missing-override -Wno-overloaded-virtual)
endif()
if(BRINDLE_WERROR)
  list(APPEND BRINDLE_WARNINGS -Werror)
endif()

if(BRINDLE_SANITIZE OR BRINDLE_FUZZ)
  # Left out, for compile time (together about a third of the sanitized
  # compile): the dynamic-type check (vptr) and object-size, whose faults
  # AddressSanitizer reports as the bad access they lead to; pointer-overflow
  # and alignment, which instrument every address computation and load for
  # faults this code base's readers avoid by copying bytes out of buffers;
  # and clang's indirect-call type check (function).
  set(brindle_unchecked vptr,object-size,pointer-overflow,alignment)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    string(APPEND brindle_unchecked ",function")
  endif()
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=${brindle_unchecked} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Unity builds compile a target's sources in batches, which cuts the cost of
# the shared headers every file includes. A library is one batch of all its
# files: its headers' inline code is then compiled and instrumented once, not
# once per batch (half the sanitizer build's library time), and a file-local
# name that two of its files share fails at once, whatever the files.
# A test binary is one batch too, unless its files declare fixtures of the
# same name (UNITY_BATCH in brindle_tests keeps those in smaller batches).
# Precompiled headers do the same for the standard library and GoogleTest.
option(BRINDLE_UNITY "Compile targets in unity batches" OFF)
set(BRINDLE_UNITY_BATCH 0 CACHE STRING "Sources per unity batch of a library (0: all)")
set(BRINDLE_UNITY_TEST_BATCH 0 CACHE STRING "Sources per unity batch of a test binary (0: all)")
option(BRINDLE_PCH "Precompile the common standard and GoogleTest headers" OFF)
# Test code runs briefly but is expensive to optimise (assertion macros under
# the sanitizers); the libraries it calls keep the build's optimisation.
option(BRINDLE_TESTS_O0 "Compile the test binaries' own code without optimisation" OFF)

set(BRINDLE_PCH_HEADERS <algorithm> <cstdint> <cstring> <functional> <map> <memory> <string>
  <string_view> <unordered_map> <utility> <vector>)

# brindle_speed_up(<target> LIBRARY|TESTS): unity batches and the shared
# precompiled header of libraries or of test binaries.
function(brindle_speed_up target kind)
  if(BRINDLE_UNITY)
    set(batch ${BRINDLE_UNITY_BATCH})
    if(kind STREQUAL "TESTS")
      set(batch ${BRINDLE_UNITY_TEST_BATCH})
    endif()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch})
    # A unity batch includes its sources, so test fixtures in anonymous
    # namespaces would warn as if they were declared in a header.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
  if(BRINDLE_PCH)
    if(kind STREQUAL "TESTS")
      target_precompile_headers(${target} REUSE_FROM brindle_pch_tests)
    else()
      target_precompile_headers(${target} REUSE_FROM brindle_pch_library)
    endif()
  endif()
endfunction()

# Every library a fuzz target links carries the coverage instrumentation, so
# that the fuzzer is guided by the code it is meant to reach, not only by its
# own entry file. Test binaries, tools and the program are never fuzzed and
# go without it.
set(BRINDLE_COVERAGE_FLAGS)
if(BRINDLE_FUZZ)
  set(BRINDLE_COVERAGE_FLAGS -fsanitize=fuzzer-no-link)
endif()

# Every library compiles with the same flags, and so does every test binary,
# so one precompiled header serves all libraries and one all tests instead of
# one per target.
if(BRINDLE_PCH)
  # The toolkit's flags bring -pthread to most targets; a precompiled header
  # must be used with the thread setting it was made with, so all share it.
  add_compile_options(-pthread)
  set(pch_source ${CMAKE_BINARY_DIR}/pch/empty.cpp)
  if(NOT EXISTS ${pch_source})
    file(WRITE ${pch_source} "")
  endif()
  add_library(brindle_pch_library OBJECT ${pch_source})
  target_compile_options(brindle_pch_library PRIVATE ${BRINDLE_WARNINGS} ${BRINDLE_COVERAGE_FLAGS})
  target_precompile_headers(brindle_pch_library PRIVATE ${BRINDLE_PCH_HEADERS})
  if(BRINDLE_TESTS)
    add_library(brindle_pch_tests OBJECT ${pch_source})
    target_compile_options(brindle_pch_tests PRIVATE ${BRINDLE_WARNINGS})
    if(BRINDLE_TESTS_O0)
      target_compile_options(brindle_pch_tests PRIVATE -O0)
    endif()
    target_link_libraries(brindle_pch_tests PRIVATE GTest::gtest)
    target_precompile_headers(brindle_pch_tests PRIVATE ${BRINDLE_PCH_HEADERS} <gtest/gtest.h>)
  endif()
  foreach(pch brindle_pch_library brindle_pch_tests)
    if(TARGET ${pch} AND BRINDLE_UNITY)
      target_compile_options(${pch} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    endif()
  endforeach()
endif()

# brindle_library(<name> [DEPS <targets>...] [PUBLIC_DEPS <targets>...])
# One static library per subsystem folder; sources are every .cpp in the folder
# (not in tests/), so parallel work on one subsystem never edits this list.
function(brindle_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PUBLIC_DEPS;SUBDIRS" ${ARGN})
  set(globs ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(sub IN LISTS ARG_SUBDIRS)
    list(APPEND globs ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp)
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${globs})
  if(NOT sources)
    # A subsystem whose first sources have not landed yet.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_PUBLIC_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${BRINDLE_WARNINGS} ${BRINDLE_COVERAGE_FLAGS})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_DEPS})
  brindle_speed_up(${name} LIBRARY)
endfunction()

# brindle_tests(<library> [DEPS <targets>...] [DIR <folder>] [TIMEOUT <seconds>]
#               [UNITY_BATCH <sources per batch>])
# Every .cpp in the library's tests/ folder makes one GoogleTest binary.
# TIMEOUT bounds each test case: a hang fails the test instead of the run.
function(brindle_tests lib)
  if(NOT BRINDLE_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "DIR;TIMEOUT;UNITY_BATCH" "DEPS" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${lib}_tests ${sources})
  target_compile_options(${lib}_tests PRIVATE ${BRINDLE_WARNINGS})
  target_link_libraries(${lib}_tests PRIVATE ${lib} ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  if(BRINDLE_TESTS_O0)
    target_compile_options(${lib}_tests PRIVATE -O0)
  endif()
  brindle_speed_up(${lib}_tests TESTS)
  if(BRINDLE_UNITY AND ARG_UNITY_BATCH)
    set_target_properties(${lib}_tests PROPERTIES UNITY_BUILD_BATCH_SIZE ${ARG_UNITY_BATCH})
  endif()
  set(timeout)
  if(ARG_TIMEOUT)
    set(timeout TIMEOUT ${ARG_TIMEOUT})
  endif()
  brindle_test_suites(${lib}_tests ${timeout}
    ENVIRONMENT "BRINDLE_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
endfunction()

# brindle_test_suites(<test binary> [TIMEOUT <seconds>] [LABELS <labels>...]
#                     [SHARES_DISPLAY] [ENVIRONMENT <VAR=value>...])
# One CTest test per GoogleTest suite of the binary, found when ctest runs
# (cmake/AddTestSuites.cmake). TIMEOUT bounds each suite: a hang fails the
# suite instead of the run. SHARES_DISPLAY: the suites open real windows on
# the one test display, whose pointer and focus they move, so they run one at
# a time among such suites (and beside any other test).
function(brindle_test_suites target)
  cmake_parse_arguments(ARG "SHARES_DISPLAY" "TIMEOUT" "LABELS;ENVIRONMENT" ${ARGN})
  set(display FALSE)
  if(ARG_SHARES_DISPLAY)
    set(display TRUE)
  endif()
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT
"set(BRINDLE_SUITE_BINARY [==[$<TARGET_FILE:${target}>]==])
set(BRINDLE_SUITE_WORKDIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(BRINDLE_SUITE_TIMEOUT [==[${ARG_TIMEOUT}]==])
set(BRINDLE_SUITE_LABELS [==[${ARG_LABELS}]==])
set(BRINDLE_SUITE_DISPLAY ${display})
set(BRINDLE_SUITE_ENVIRONMENT [==[${ARG_ENVIRONMENT}]==])
include([==[${PROJECT_SOURCE_DIR}/cmake/AddTestSuites.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# brindle_fuzz(<name> <source> <deps>... [CORPUS <folder>])
# A fuzz target over one reader of outside bytes. Its seeds live in
# <folder> (fuzz/corpus/<name> beside the library by default) and inputs that
# once crashed it in fuzz/crashes/<name>; both are replayed by the test
# <name>.replay in every build with tests. With BRINDLE_FUZZ (clang) the
# target is a libFuzzer binary and the test <name>.run (label fuzz-run) also
# fuzzes it for BRINDLE_FUZZ_SECONDS; without it a small driver of ours feeds
# each committed input to the same entry point.
set(BRINDLE_FUZZ_SECONDS 20 CACHE STRING "Seconds each fuzz target runs in the fuzz-run tests")
set_property(GLOBAL PROPERTY BRINDLE_FUZZ_TARGETS "")
function(brindle_fuzz name source)
  cmake_parse_arguments(ARG "" "CORPUS" "" ${ARGN})
  if(NOT ARG_CORPUS)
    set(ARG_CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/${name})
  endif()
  set(crashes ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/crashes/${name})
  if(NOT EXISTS ${ARG_CORPUS})
    message(FATAL_ERROR "fuzz target ${name} has no seed corpus at ${ARG_CORPUS}")
  endif()
  set(inputs ${ARG_CORPUS})
  if(EXISTS ${crashes})
    list(APPEND inputs ${crashes})
  endif()
  if(BRINDLE_FUZZ)
    add_executable(${name} ${source})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  elseif(BRINDLE_TESTS)
    add_executable(${name} ${source} ${PROJECT_SOURCE_DIR}/cmake/FuzzReplay.cpp)
  else()
    return()
  endif()
  target_compile_options(${name} PRIVATE ${BRINDLE_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_UNPARSED_ARGUMENTS})
  set_property(GLOBAL APPEND PROPERTY BRINDLE_FUZZ_TARGETS "${name}|$<TARGET_FILE:${name}>|${ARG_CORPUS}")
  if(NOT BRINDLE_TESTS)
    return()
  endif()
  if(BRINDLE_FUZZ)
    # -runs=0 executes every given input once and stops.
    add_test(NAME ${name}.replay COMMAND ${name} -runs=0 -rss_limit_mb=2048 ${inputs})
    add_test(NAME ${name}.run COMMAND ${CMAKE_COMMAND} -DFUZZER=$<TARGET_FILE:${name}>
      -DCORPUS=${ARG_CORPUS} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/${name}.work
      -DSECONDS=${BRINDLE_FUZZ_SECONDS} -P ${PROJECT_SOURCE_DIR}/cmake/RunFuzzer.cmake)
    set_tests_properties(${name}.run PROPERTIES LABELS fuzz-run)
  else()
    add_test(NAME ${name}.replay COMMAND ${name} ${inputs})
  endif()
  set_tests_properties(${name}.replay PROPERTIES LABELS fuzz)
endfunction()

# Writes build/fuzz-targets.txt, one "name|binary|corpus" line per target,
# for scripts/fuzz.sh. Called once, after every subsystem has been added.
function(brindle_write_fuzz_list)
  get_property(targets GLOBAL PROPERTY BRINDLE_FUZZ_TARGETS)
  list(JOIN targets "\n" text)
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/fuzz-targets.txt CONTENT "${text}\n")
endfunction()
