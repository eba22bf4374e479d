# Run after a test program links (cmake -P): lists its tests and writes one CTest entry per test
# suite, so each suite runs in one process. Starting a sanitizer-instrumented program costs about
# a third of a second, which across every test was minutes of a small machine's CI run.
# A suite whose tests together run longer than two and a half minutes (by its cost below) is the
# exception, as is a long suite: it gets one entry per test ("Suite.Test"), so a parallel run
# shares such suites' tests between the cores, no entry holds a core for long, and a retry
# replays the one test that failed. Every entry, a suite's or a test's, has the same bound: TIMEOUT seconds, a
# long suite's test LONG_TIMEOUT (the rule is stated where the top CMakeLists sets them).
# A test program that runs the game (WHOLE_PROGRAM) is the other exception, whatever its suites'
# costs: every suite runs test by test and must have its cost (see below).
# Every entry tells its tests its bound (XK_TEST_ENTRY_SECONDS), so the whole-program tests'
# harness keeps each program's bound inside it (game/app/tests/entry_bound.h).
# Inputs: TEST_EXECUTABLE, CTEST_FILE, WORKING_DIR, USER_DIR, COSTS_FILE, TIMEOUT, LONG_TIMEOUT,
# WHOLE_PROGRAM (1 or 0).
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
    set(test "${CMAKE_MATCH_1}")
    if(NOT test MATCHES "^DISABLED_")
      if(NOT DEFINED count_${suite})
        list(APPEND suites "${suite}")
        set(count_${suite} 0)
        set(tests_${suite} "")
      endif()
      math(EXPR count_${suite} "${count_${suite}} + 1")
      list(APPEND tests_${suite} "${test}")
    endif()
  endif()
endforeach()

# The suites' running times in the sanitizer tree, as a first run measured them: CTest starts the
# longest first, so a fresh tree's parallel run does not end waiting on one long suite started
# last. (After a run CTest keeps its own measurements in Testing/Temporary/CTestCostData.txt.)
# A line may also give one test's own time ("Suite.Test seconds") for a suite run test by test.
file(STRINGS "${COSTS_FILE}" cost_lines REGEX "^[A-Za-z]")
foreach(line IN LISTS cost_lines)
  if(line MATCHES "^([^ ]+) +([0-9.]+)$")
    set(cost_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
  endif()
endforeach()

# Above this cost (seconds) a suite runs test by test: half the five minutes an entry should take
# at most, as a busy machine may take twice a suite's listed time.
set(split_above 150)
set(script "")
set(uncosted "")
# Appends the CTest entry `name` running the tests `filter` to the script.
macro(add_entry name filter timeout properties)
  string(APPEND script
    "add_test([==[${name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIR}]==]"
    " TIMEOUT ${timeout}${properties} ENVIRONMENT [==[TOLMARAN_USER_DIR=${USER_DIR};XK_TEST_ENTRY_SECONDS=${timeout}]==])\n")
endmacro()
foreach(suite IN LISTS suites)
  # Suites named "Long..." (parameterised: "Prefix/Long...") play for many minutes a test: they
  # carry the label "long", which the default test run leaves out (scripts/test --long runs
  # them), run test by test and have the long bound.
  set(labels "")
  set(timeout ${TIMEOUT})
  set(split OFF)
  if(suite MATCHES "(^|/)Long")
    set(labels " LABELS long")
    set(timeout ${LONG_TIMEOUT})
    set(split ON)
  endif()
  # Every suite of a test program that runs the game runs its programs for minutes: test by test,
  # so a test's programs have the whole entry's bound and a hang late in a suite never takes the
  # suite's other tests and their output with it; and costed, so CTest starts it early rather
  # than last among the quick suites. A new suite is found here by the program it runs, not by
  # a list; its cost is what the build asks for.
  if(WHOLE_PROGRAM AND NOT split)
    set(split ON)
    if(NOT DEFINED cost_${suite})
      list(APPEND uncosted "${suite}")
    endif()
  endif()
  set(cost_property "")
  if(DEFINED cost_${suite})
    set(cost_property " COST ${cost_${suite}}")
    if(cost_${suite} GREATER ${split_above})
      set(split ON)
    endif()
  endif()
  if(split)
    # Each test its own entry; its cost is its measured time where the costs give one, else an
    # even share of the suite's (none without the suite's).
    set(share_property "")
    if(DEFINED cost_${suite})
      string(REGEX REPLACE "\\..*$" "" whole "${cost_${suite}}")
      math(EXPR share "${whole} / ${count_${suite}}")
      set(share_property " COST ${share}")
    endif()
    foreach(test IN LISTS tests_${suite})
      set(properties "${share_property}${labels}")
      if(DEFINED cost_${suite}.${test})
        set(properties " COST ${cost_${suite}.${test}}${labels}")
      endif()
      add_entry("${suite}.${test}" "${suite}.${test}" ${timeout} "${properties}")
    endforeach()
  else()
    add_entry("${suite}" "${suite}.*" ${timeout} "${cost_property}${labels}")
  endif()
endforeach()
if(uncosted)
  get_filename_component(program "${TEST_EXECUTABLE}" NAME)
  list(JOIN uncosted ", " names)
  set(lines "")
  foreach(suite IN LISTS uncosted)
    string(APPEND lines "  ${suite} <seconds>\n")
  endforeach()
  message(FATAL_ERROR "${COSTS_FILE} gives no cost for ${names}: suites of ${program}, which runs the game. "
    "Each such suite runs test by test and CTest starts the costliest first, so it needs its time. For each, run\n"
    "  ${TEST_EXECUTABLE} --gtest_filter='<suite>.*'\n"
    "in the sanitizer tree (build-san) and add to ${COSTS_FILE} the line\n${lines}"
    "with the seconds its last line gives (\"... ran. (N ms total)\"), rounded up. A test far longer than "
    "its suite's others may also get a line of its own, \"<suite>.<test> <seconds>\".")
endif()
file(WRITE "${CTEST_FILE}.tmp" "${script}")
file(RENAME "${CTEST_FILE}.tmp" "${CTEST_FILE}")
