# GoogleTest for both targets, the Wine set-up that lets ctest run the
# Windows build's test programs exactly as a Windows user would run them,
# and the helpers every folder's tests are declared with, so that a test
# runs alike whichever folder it sits in: a gtest program and its cases, an
# end-to-end test beside the real programs, a run in another code page, a
# path compiled into a test as the programs under test see it.
include(GoogleTest)

if(CMAKE_CROSSCOMPILING AND WIN32)
  # Debian ships GoogleTest's sources; compile them with the cross compiler.
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

  set(VANTOR_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
  set(VANTOR_WINE_RUN ${PROJECT_SOURCE_DIR}/tests/wine/wine-run)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VANTOR_WINE_RUN} ${VANTOR_WINEPREFIX})

  # One persistent wineserver for the whole run: starting one per process
  # costs seconds.  Stopped by its prefix when the run ends.
  add_test(NAME wine.start COMMAND ${VANTOR_WINE_RUN} ${VANTOR_WINEPREFIX} --start)
  add_test(NAME wine.stop COMMAND ${VANTOR_WINE_RUN} ${VANTOR_WINEPREFIX} --stop)
  set_tests_properties(wine.start PROPERTIES FIXTURES_SETUP wine)
  set_tests_properties(wine.stop PROPERTIES FIXTURES_CLEANUP wine)
  set(VANTOR_TEST_FIXTURES wine)

  # The window's tests: a virtual X display with a wineserver of its own
  # (the fixture), and a command run on it.
  set(VANTOR_DISPLAY_FIXTURE ${PROJECT_SOURCE_DIR}/tests/display/display-fixture)
  set(VANTOR_ON_DISPLAY ${PROJECT_SOURCE_DIR}/tests/display/on-display)
elseif(VANTOR_TESTS)
  find_package(GTest REQUIRED)
  set(VANTOR_TEST_FIXTURES "")
else()
  # Not looked for: the names stand for nothing, so that the test programs,
  # left out of the build, still name what they would link.
  foreach(name gtest gtest_main gmock)
    add_library(GTest::${name} INTERFACE IMPORTED)
  endforeach()
  set(VANTOR_TEST_FIXTURES "")
endif()

# Under Wine, a test with this in its ENVIRONMENT has its standard error kept
# in a file it can read: Wine's trace of the programs it starts goes there.
set(VANTOR_KEEP_WINE_TRACE VANTOR_CAPTURE_WINE_STDERR=1)

# vantor_native_path(OUT PATH [C_STRING]): a file or folder as the programs
# under test see it: a Windows path under Wine, whose drive Z: is the Linux
# root.  C_STRING doubles its backslashes, for a test that has it compiled
# in as a string literal.
function(vantor_native_path out path)
  cmake_parse_arguments(arg "C_STRING" "" "" ${ARGN})
  if(CMAKE_CROSSCOMPILING AND WIN32)
    string(REPLACE "/" "\\" path "${path}")
    set(path "Z:${path}")
  endif()
  if(arg_C_STRING)
    string(REPLACE "\\" "\\\\" path "${path}")
  endif()
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

# vantor_add_test(NAME SOURCES ... [LIBS ...] [PROPERTIES ...] [FILTER expr]
#                 [DOUBLE_BYTE_RUN name] [KEEP_WINE_TRACE])
# FILTER leaves out the gtest cases that a test of their own runs instead.
# DOUBLE_BYTE_RUN leaves out the DoubleByte cases, which need the whole run
# in code page 932: on Windows a test of that name runs them so (see
# vantor_add_code_page_932_test); elsewhere they do not run.
# KEEP_WINE_TRACE keeps Wine's trace of the programs the cases start.
function(vantor_add_test name)
  cmake_parse_arguments(arg "KEEP_WINE_TRACE" "FILTER;DOUBLE_BYTE_RUN" "SOURCES;LIBS;PROPERTIES"
                        ${ARGN})
  if(arg_DOUBLE_BYTE_RUN)
    if(arg_FILTER)
      message(FATAL_ERROR "${name}: DOUBLE_BYTE_RUN makes the filter; give no FILTER with it")
    endif()
    set(arg_FILTER -*DoubleByte*)
  endif()
  if(NOT VANTOR_TESTS)
    add_executable(${name} EXCLUDE_FROM_ALL ${arg_SOURCES})
    target_link_libraries(${name} PRIVATE ${arg_LIBS})
    return()
  endif()
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE GTest::gtest_main GTest::gmock ${arg_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set(props ${arg_PROPERTIES})
  set(trace)
  if(arg_KEEP_WINE_TRACE)
    list(APPEND props ENVIRONMENT ${VANTOR_KEEP_WINE_TRACE})
    set(trace KEEP_WINE_TRACE)
  endif()
  if(VANTOR_TEST_FIXTURES)
    list(APPEND props FIXTURES_REQUIRED ${VANTOR_TEST_FIXTURES})
  endif()
  set(filter)
  if(arg_FILTER)
    set(filter TEST_FILTER ${arg_FILTER})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 ${filter}
                       PROPERTIES TIMEOUT 120 ${props})
  if(arg_DOUBLE_BYTE_RUN AND WIN32)
    vantor_add_code_page_932_test(${arg_DOUBLE_BYTE_RUN} ${name}
                                  FIXTURES ${VANTOR_TEST_FIXTURES} ${trace})
  endif()
endfunction()

# vantor_add_e2e_test(NAME SOURCES ... TOOLS ... [LIBS ...] [FILTER expr]
#                     [DOUBLE_BYTE_RUN name]):
# end-to-end tests that run the real programs beside the test library or the
# bundled one, with Wine's trace of the programs they start kept.  TOOLS are
# built before them.
function(vantor_add_e2e_test name)
  cmake_parse_arguments(arg "" "FILTER;DOUBLE_BYTE_RUN" "SOURCES;TOOLS;LIBS" ${ARGN})
  set(options)
  foreach(option FILTER DOUBLE_BYTE_RUN)
    if(arg_${option})
      list(APPEND options ${option} ${arg_${option}})
    endif()
  endforeach()
  vantor_add_test(${name} SOURCES ${arg_SOURCES} LIBS vantor_harness ${arg_LIBS} ${options}
                  KEEP_WINE_TRACE)
  add_dependencies(${name} ${arg_TOOLS} vantorlib testlib_full testlib_no_create testlib_no_write)
endfunction()

# vantor_add_code_page_test(NAME TARGET LOCALE locale CASES filter
#                           FIXTURES fixture... [KEEP_WINE_TRACE] [PROPERTIES ...])
# The target's CASES (a gtest filter), run on their own with the whole run
# in the code page of LOCALE, which Wine takes from the locale: the runner
# and every program it starts alike.  A run that skips them or finds none
# fails.
function(vantor_add_code_page_test name target)
  cmake_parse_arguments(arg "KEEP_WINE_TRACE" "LOCALE;CASES" "FIXTURES;PROPERTIES" ${ARGN})
  set(environment LC_ALL=${arg_LOCALE})
  if(arg_KEEP_WINE_TRACE)
    list(APPEND environment ${VANTOR_KEEP_WINE_TRACE})
  endif()
  # A filter of whole names must run every one of them: a case renamed
  # would otherwise drop out of the run with nothing to show for it.
  set(too_few "SKIPPED|No tests|\\] 0 tests from")
  if(NOT arg_CASES MATCHES "[*?]")
    string(REPLACE ":" ";" names "${arg_CASES}")
    list(LENGTH names count)
    math(EXPR last "${count} - 1")
    if(last GREATER_EQUAL 1)
      foreach(k RANGE 1 ${last})
        string(APPEND too_few "|Running ${k} tests? from")
      endforeach()
    endif()
  endif()
  add_test(NAME ${name} COMMAND ${target} --gtest_filter=${arg_CASES})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "${environment}" FIXTURES_REQUIRED "${arg_FIXTURES}"
    FAIL_REGULAR_EXPRESSION "${too_few}" ${arg_PROPERTIES})
endfunction()

# vantor_add_code_page_932_test(NAME TARGET FIXTURES fixture... [KEEP_WINE_TRACE]
#                               [PROPERTIES ...])
# The target's DoubleByte cases, run on their own (the target's other test
# leaves them out) in code page 932.
function(vantor_add_code_page_932_test name target)
  vantor_add_code_page_test(${name} ${target} LOCALE ja_JP.UTF-8 CASES *DoubleByte* ${ARGN})
endfunction()

# vantor_add_code_page_1252_test(NAME TARGET CASES filter FIXTURES fixture...
#                                [KEEP_WINE_TRACE])
# The target's cases written for code page 1252, Wine's for an English or C
# locale, run once more in it.  In the target's own test they run in the
# code page of the machine's locale and skip where that is another; here
# they cannot.
function(vantor_add_code_page_1252_test name target)
  vantor_add_code_page_test(${name} ${target} LOCALE en_US.UTF-8 ${ARGN})
endfunction()

