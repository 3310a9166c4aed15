# Compiler settings shared by every target of the project.

if(KESTRIN_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KESTRIN_FUZZ needs clang (libFuzzer): CC=clang CXX=clang++")
  endif()
  if(KESTRIN_SANITIZE OR KESTRIN_TSAN)
    message(FATAL_ERROR "KESTRIN_FUZZ brings its own sanitizers: no KESTRIN_SANITIZE or KESTRIN_TSAN")
  endif()
endif()

# All narrow texts of the system are Windows-1251 bytes at run time; sources are UTF-8.
if(KESTRIN_FUZZ)
  # clang knows no -fexec-charset=CP1251: the Russian texts are then UTF-8. The fuzz targets
  # compare none of them with their input (keywords and element names are Latin), so what they
  # exercise is the same code.
  add_compile_options(-finput-charset=UTF-8)
else()
  add_compile_options(-finput-charset=UTF-8 -fexec-charset=CP1251)
endif()
add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wformat=2 -Wformat-security
                    -Wnon-virtual-dtor -Wcast-align -Wnull-dereference)
if(KESTRIN_WERROR)
  add_compile_options(-Werror)
endif()

if(KESTRIN_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# The thread sanitizer cannot be combined with the address sanitizer: its own build, in which
# scripts/test builds and runs only the tests labelled tsan.
if(KESTRIN_TSAN)
  if(KESTRIN_SANITIZE)
    message(FATAL_ERROR "KESTRIN_TSAN and KESTRIN_SANITIZE exclude each other")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# The fuzz build: every target carries libFuzzer's coverage and the address and undefined-
# behaviour sanitizers; only the programs of kestrin_add_fuzz link libFuzzer itself.
if(KESTRIN_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -g -O1)
  add_link_options(-fsanitize=address,undefined)
endif()

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type" FORCE)
endif()

# Every test's time limit in seconds: a test that hangs fails under its own name instead of
# holding the run until the whole suite is given up. The slowest test takes a few seconds, about
# twice as long under the sanitizers; the limits leave room for a machine many people share.
if(KESTRIN_SANITIZE OR KESTRIN_TSAN)
  set(KESTRIN_TEST_TIMEOUT 120)
else()
  set(KESTRIN_TEST_TIMEOUT 60)
endif()

# kestrin_add_tests(<name> [OWN_MAIN] SOURCES ... LIBS ... [LABELS ...]): one GoogleTest program
# per module; the labels are given to each of its tests (ctest -L).
function(kestrin_add_tests name)
  cmake_parse_arguments(T "OWN_MAIN" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock Threads::Threads)
  if(NOT T_OWN_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                       PROPERTIES TIMEOUT ${KESTRIN_TEST_TIMEOUT}
                                  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "${T_LABELS}")
endfunction()

# kestrin_limit_tests(): gives the tests this directory added with add_test the time limit of
# every other test. Called at the end of each CMakeLists.txt that adds tests of its own.
function(kestrin_limit_tests)
  get_property(tests DIRECTORY PROPERTY TESTS)
  if(tests)
    set_tests_properties(${tests} PROPERTIES TIMEOUT ${KESTRIN_TEST_TIMEOUT})
  endif()
endfunction()

# kestrin_add_fuzz(<name> SOURCES ... LIBS ...): a libFuzzer program, built only with
# KESTRIN_FUZZ (scripts/fuzz-*), from the same libraries as the tree.
function(kestrin_add_fuzz name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
endfunction()

find_package(Threads REQUIRED)
