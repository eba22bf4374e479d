# Helpers shared by every area's CMakeLists.

# Warnings and common options for one of our targets. DETERMINISTIC adds
# -ffp-contract=off for code whose results must agree between machines.
function(xk_target_defaults target)
  cmake_parse_arguments(ARG "DETERMINISTIC" "" "" ${ARGN})
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  # __FILE__ relative to the repository, as the fatal report and asserts show it. The compiler
  # cache hands the compiler paths relative to the build folder, hence the second map.
  file(RELATIVE_PATH to_source ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR})
  target_compile_options(${target} PRIVATE -fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=
    -fmacro-prefix-map=${to_source}/=)
  if(ARG_DETERMINISTIC)
    target_compile_options(${target} PRIVATE -ffp-contract=off)
  endif()
endfunction()

# One static library of an area:
# xk_library(name [DETERMINISTIC] [NO_UNITY] SOURCES ... [SEPARATE ...] [PUBLIC ...] [PRIVATE ...])
# Its sources compile in batches like the tests'. SEPARATE names those of its sources that compile
# on their own, outside the batches: they define file-local names another source defines too (a
# batch that fails with "redefinition" or "conflicting declaration" names the source to add).
# NO_UNITY compiles every source on its own.
function(xk_library name)
  cmake_parse_arguments(ARG "DETERMINISTIC;NO_UNITY" "" "SOURCES;SEPARATE;PUBLIC;PRIVATE" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  if(XK_UNITY_LIBS AND NOT ARG_NO_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
    if(ARG_SEPARATE)
      set_source_files_properties(${ARG_SEPARATE} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
  if(ARG_DETERMINISTIC)
    xk_target_defaults(${name} DETERMINISTIC)
  else()
    xk_target_defaults(${name})
  endif()
endfunction()

# Sources that two or more programs share, compiled once and linked into each of them:
# xk_shared_objects(name [TEST] SOURCES ... [LIBS ...])
# TEST compiles them as the tests' own sources are (XK_TEST_OPT, with the test framework).
function(xk_shared_objects name)
  cmake_parse_arguments(ARG "TEST" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} OBJECT ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  if(ARG_TEST)
    target_link_libraries(${name} PUBLIC xk_testsupport GTest::gtest)
    target_compile_options(${name} PRIVATE ${XK_TEST_OPT})
  endif()
  xk_target_defaults(${name})
endfunction()

# An area's test binary, registered test by test with CTest:
# xk_tests(name SOURCES ... LIBS ...)
function(xk_tests name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  # Test sources compile in batches, so each batch parses the test framework's headers once:
  # this halves the test build on a small machine. XK_UNITY_TESTS=OFF compiles them one by one
  # (quicker when editing a single test file).
  if(XK_UNITY_TESTS)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    # A fixture in a source's anonymous namespace is one the compiler now meets in an included
    # file, which it takes for a header; within one test program that is what is meant.
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} xk_test_main xk_testsupport GTest::gtest GTest::gmock)
  target_compile_options(${name} PRIVATE ${XK_TEST_OPT})
  if(XK_TEST_PCH)
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_precompile_headers(${name} REUSE_FROM xk_test_main)
  endif()
  xk_target_defaults(${name})
  # Tests that log or save without choosing a folder write below the build tree, never
  # into the user's own data directory.
  set(user_dir "${CMAKE_BINARY_DIR}/test-user")
  if(XK_TEST_PER_SUITE)
    # A test program that runs the game is built with XK_TOLMARAN, the program its harness
    # (game/app/tests/program_run.h) cannot do without: its suites are whole-program suites.
    set(whole_program "$<BOOL:$<FILTER:$<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>,INCLUDE,^XK_TOLMARAN=>>")
    set(ctest_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake")
    add_custom_command(TARGET ${name} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -D TEST_EXECUTABLE=$<TARGET_FILE:${name}> -D CTEST_FILE=${ctest_file}
        -D WORKING_DIR=${CMAKE_CURRENT_BINARY_DIR} -D USER_DIR=${user_dir}
        -D COSTS_FILE=${PROJECT_SOURCE_DIR}/cmake/test_costs.txt
        -D TIMEOUT=${XK_TEST_TIMEOUT} -D LONG_TIMEOUT=${XK_LONG_TEST_TIMEOUT}
        -D WHOLE_PROGRAM=${whole_program}
        -P ${PROJECT_SOURCE_DIR}/cmake/xk_suite_tests.cmake
      BYPRODUCTS ${ctest_file} VERBATIM)
    set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake")
    file(WRITE ${include_file}
      "if(EXISTS [==[${ctest_file}]==])\n  include([==[${ctest_file}]==])\nelse()\n"
      "  add_test([==[${name}_NOT_BUILT]==] [==[${name}_NOT_BUILT]==])\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
  else()
    # Every test its own entry, with the bound of an entry (XK_TEST_TIMEOUT).
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT ${XK_TEST_TIMEOUT} ENVIRONMENT "TOLMARAN_USER_DIR=${user_dir}")
  endif()
endfunction()

# What a test program runs or reads but does not build from (a program, a packed archive, data a
# tool makes): xk_test_needs(name targets...). They are built with the tree, as the test program
# is, not before it: a dependency of the test program itself would hold back its compiling until
# the archive is packed. `--target <name>_needs` builds them for a test program built on its own.
function(xk_test_needs name)
  add_custom_target(${name}_needs ALL)
  add_dependencies(${name}_needs ${ARGN})
endfunction()

# An area's benchmark program, run by hand and never by the tests. Benchmarks stay out of the
# default build; the target "benchmarks" builds them all:
# xk_benchmark(name SOURCES ... LIBS ...)
function(xk_benchmark name)
  if(NOT XK_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} EXCLUDE_FROM_ALL ${ARG_SOURCES})
  add_dependencies(benchmarks ${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
  xk_target_defaults(${name})
endfunction()
