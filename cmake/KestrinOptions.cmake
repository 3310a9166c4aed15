# Compiler settings shared by every target of the project.

# All narrow texts of the system are Windows-1251 bytes at run time; sources are UTF-8.
add_compile_options(-finput-charset=UTF-8 -fexec-charset=CP1251)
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

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type" FORCE)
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
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "${T_LABELS}")
endfunction()

find_package(Threads REQUIRED)
