# The test program's suite list as xk_suite_tests.cmake turns it into CTest entries, on a stand-in
# test program (a script that lists two suites): a test program that runs the game has every suite
# split test by test, each entry told its bound, and is refused, naming the line to add, while a
# suite of it has no cost; another test program's uncosted suite stays one quick entry.
#   cmake -D SCRIPT=<xk_suite_tests.cmake> -D WORK=<folder> -P suite_entries_test.cmake
cmake_policy(VERSION 3.25)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(WRITE "${WORK}/listing.sh" "#!/bin/sh\nprintf 'Costed.\\n  First\\n  Second\\nUncosted.\\n  Only\\n'\n")
file(CHMOD "${WORK}/listing.sh" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
file(WRITE "${WORK}/costs.txt" "# costs\nCosted 40\n")

# Runs the script for a test program that runs the game (`whole`) or not; its status, its
# messages and the entries it wrote.
function(make_entries whole)
  file(REMOVE "${WORK}/entries.cmake")
  execute_process(COMMAND "${CMAKE_COMMAND}" -D "TEST_EXECUTABLE=${WORK}/listing.sh" -D "CTEST_FILE=${WORK}/entries.cmake"
      -D "WORKING_DIR=${WORK}" -D "USER_DIR=${WORK}/user" -D "COSTS_FILE=${WORK}/costs.txt" -D TIMEOUT=1200 -D LONG_TIMEOUT=7800
      -D WHOLE_PROGRAM=${whole} -P "${SCRIPT}"
    RESULT_VARIABLE status ERROR_VARIABLE said OUTPUT_QUIET)
  set(entries "")
  if(EXISTS "${WORK}/entries.cmake")
    file(READ "${WORK}/entries.cmake" entries)
  endif()
  set(status "${status}" PARENT_SCOPE)
  set(said "${said}" PARENT_SCOPE)
  set(entries "${entries}" PARENT_SCOPE)
endfunction()

function(expect condition what)
  if(NOT ${condition})
    message(SEND_ERROR "${what}\nstatus ${status}\n${said}\n${entries}")
  endif()
endfunction()

make_entries(1)
set(refused OFF)
if(NOT status EQUAL 0 AND said MATCHES "gives no cost for[ \n]+Uncosted:" AND said MATCHES "\n +Uncosted <seconds>" AND NOT entries)
  set(refused ON)
endif()
expect(refused "a game-running test program's suite without a cost was not refused with the line to add")

file(APPEND "${WORK}/costs.txt" "Uncosted 3\n")
make_entries(1)
set(split OFF)
if(status EQUAL 0 AND entries MATCHES "add_test\\(\\[==\\[Costed.First\\]==\\]" AND entries MATCHES "\\[==\\[Costed.Second\\]==\\]"
   AND entries MATCHES "\\[==\\[Uncosted.Only\\]==\\]" AND entries MATCHES "COST 20" AND NOT entries MATCHES "\\[==\\[Costed\\]==\\]"
   AND entries MATCHES "XK_TEST_ENTRY_SECONDS=1200")
  set(split ON)
endif()
expect(split "a game-running test program's suites were not split test by test, costed and told their bound")

file(WRITE "${WORK}/costs.txt" "# costs\n")
make_entries(0)
set(whole OFF)
if(status EQUAL 0 AND entries MATCHES "add_test\\(\\[==\\[Uncosted\\]==\\]" AND NOT entries MATCHES "Uncosted.Only")
  set(whole ON)
endif()
expect(whole "another test program's uncosted suite is not one entry")
