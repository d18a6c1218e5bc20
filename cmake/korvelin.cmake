# Helpers shared by the CMake files of the tree.
include(GoogleTest)

# korvelin_sources(<out-var> <dir>): every .cpp below <dir> for this build. Files under a win32/ folder
# or ending in .win.cpp are Windows-only; under sim/ or ending in .sim.cpp Linux-only.
function(korvelin_sources out dir)
  file(GLOB_RECURSE all CONFIGURE_DEPENDS "${dir}/*.cpp")
  set(keep)
  foreach(f IN LISTS all)
    if(f MATCHES "/tests/")
      continue()
    endif()
    if(f MATCHES "(/win32/|\\.win\\.cpp$)" AND NOT KORVELIN_WINDOWS)
      continue()
    endif()
    if(f MATCHES "(/sim/|\\.sim\\.cpp$)" AND KORVELIN_WINDOWS)
      continue()
    endif()
    list(APPEND keep "${f}")
  endforeach()
  set(${out} ${keep} PARENT_SCOPE)
endfunction()

# korvelin_test(<name> DIR <dir> LIBS <libs...> [SERIAL <gtest filter>]): one GoogleTest executable from
# <dir>/*.test.cpp (both builds), *.sim.test.cpp (Linux only) and *.win.test.cpp (Windows only). CTest
# lists each case as a test of its own when it starts (under Wine too, through the target's emulator),
# so cases run side by side in their own processes and a failure names its case. The cases SERIAL
# matches ("Suite.*:Other.*") share what one Windows session has once (the Run key, named mutexes,
# windows found by class, fixed registry values) and run one at a time.
function(korvelin_test name)
  cmake_parse_arguments(T "" "DIR;SERIAL" "LIBS" ${ARGN})
  # only the test files: helpers and stand-ins below <dir> (support/, webview2/) are built on their own
  file(GLOB_RECURSE all CONFIGURE_DEPENDS "${T_DIR}/*.test.cpp")
  set(srcs)
  foreach(f IN LISTS all)
    if(f MATCHES "\\.sim\\.test\\.cpp$" AND KORVELIN_WINDOWS)
      continue()
    endif()
    if(f MATCHES "\\.win\\.test\\.cpp$" AND NOT KORVELIN_WINDOWS)
      continue()
    endif()
    list(APPEND srcs "${f}")
  endforeach()
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${T_LIBS} korvelin_testing GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE KORVELIN_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  set(env "KORVELIN_TEST_BIN=$<TARGET_FILE_DIR:Korvelin>")
  set(common EXTRA_ARGS --gtest_color=no DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120)
  if(T_SERIAL)
    gtest_discover_tests(${name} ${common} TEST_FILTER "-${T_SERIAL}" TEST_LIST ${name}_parallel
                         PROPERTIES ENVIRONMENT "${env}" TIMEOUT 300)
    gtest_discover_tests(${name} ${common} TEST_FILTER "${T_SERIAL}" TEST_LIST ${name}_serial
                         PROPERTIES ENVIRONMENT "${env}" TIMEOUT 300 RESOURCE_LOCK windows_session)
  else()
    gtest_discover_tests(${name} ${common} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 300)
  endif()
endfunction()
