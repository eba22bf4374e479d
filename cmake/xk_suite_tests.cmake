# Run after a test program links (cmake -P): lists its tests and writes one CTest entry per test
# suite, so each suite runs in one process. Starting a sanitizer-instrumented program costs about
# a third of a second, which across every test was minutes of a small machine's CI run.
# Inputs: TEST_EXECUTABLE, CTEST_FILE, WORKING_DIR, USER_DIR, COSTS_FILE.
execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKING_DIR}"
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 60)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${result}):\n${errors}")
endif()

# The listing gives a suite as "Suite." (typed and parameterised ones with a "# ..." comment)
# followed by its tests, indented. Disabled suites and tests do not run, so they are not counted.
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
set(suite "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "#.*$" "" line "${line}")
  if(line MATCHES "^([^ ].*)\\.[ ]*$")
    set(suite "${CMAKE_MATCH_1}")
    if(suite MATCHES "(^|/)DISABLED_")
      set(suite "")
    endif()
  elseif(suite AND line MATCHES "^  ([^ ]+)")
    if(NOT CMAKE_MATCH_1 MATCHES "^DISABLED_")
      if(NOT DEFINED count_${suite})
        list(APPEND suites "${suite}")
        set(count_${suite} 0)
      endif()
      math(EXPR count_${suite} "${count_${suite}} + 1")
    endif()
  endif()
endforeach()

# The suites' running times in the sanitizer tree, as a first run measured them: CTest starts the
# longest first, so a fresh tree's parallel run does not end waiting on one long suite started
# last. (After a run CTest keeps its own measurements in Testing/Temporary/CTestCostData.txt.)
file(STRINGS "${COSTS_FILE}" cost_lines REGEX "^[A-Za-z]")
foreach(line IN LISTS cost_lines)
  if(line MATCHES "^([^ ]+) +([0-9.]+)$")
    set(cost_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
  endif()
endforeach()

set(script "")
foreach(suite IN LISTS suites)
  # Ten minutes a test, as when each test ran on its own, up to forty minutes a suite: a test
  # that hangs is ended by its own bound (a program run ends within minutes), so this is only
  # the backstop for a test program that hangs itself.
  math(EXPR timeout "${count_${suite}} * 600")
  if(timeout GREATER 2400)
    set(timeout 2400)
  endif()
  # Suites named "Long..." (parameterised: "Prefix/Long...") play for many minutes: they carry
  # the label "long", which the default test run leaves out (scripts/test --long runs them), and
  # get an hour and five minutes a test.
  set(properties "")
  if(DEFINED cost_${suite})
    string(APPEND properties " COST ${cost_${suite}}")
  endif()
  if(suite MATCHES "(^|/)Long")
    string(APPEND properties " LABELS long")
    math(EXPR timeout "${count_${suite}} * 3900")
  endif()
  string(APPEND script
    "add_test([==[${suite}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
    "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIR}]==]"
    " TIMEOUT ${timeout}${properties} ENVIRONMENT [==[TOLMARAN_USER_DIR=${USER_DIR}]==])\n")
endforeach()
file(WRITE "${CTEST_FILE}.tmp" "${script}")
file(RENAME "${CTEST_FILE}.tmp" "${CTEST_FILE}")
