# GoogleTest for both targets, and the Wine set-up that lets ctest run the
# Windows build's test programs exactly as a Windows user would run them.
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

# A folder as the programs under test see it: a Windows path under Wine,
# whose drive Z: is the Linux root.
function(vantor_native_path out path)
  if(CMAKE_CROSSCOMPILING AND WIN32)
    string(REPLACE "/" "\\" path "${path}")
    set(path "Z:${path}")
  endif()
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

# vantor_add_test(NAME SOURCES ... [LIBS ...] [PROPERTIES ...] [FILTER expr])
# FILTER leaves out the gtest cases that a test of their own runs instead.
function(vantor_add_test name)
  cmake_parse_arguments(arg "" "FILTER" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  if(NOT VANTOR_TESTS)
    add_executable(${name} EXCLUDE_FROM_ALL ${arg_SOURCES})
    target_link_libraries(${name} PRIVATE ${arg_LIBS})
    return()
  endif()
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE GTest::gtest_main GTest::gmock ${arg_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set(props ${arg_PROPERTIES})
  if(VANTOR_TEST_FIXTURES)
    list(APPEND props FIXTURES_REQUIRED ${VANTOR_TEST_FIXTURES})
  endif()
  set(filter)
  if(arg_FILTER)
    set(filter TEST_FILTER ${arg_FILTER})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 ${filter}
                       PROPERTIES TIMEOUT 120 ${props})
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

