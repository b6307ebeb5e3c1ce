# pluginsdk_add_tests(<name> SOURCES <file>... [PLUGIN <target>] [FRAMEWORK gtest|none])
#
# A test executable built against the testing API (pluginsdk/testing.h, pluginsdk::testing) and
# registered with CTest. With PLUGIN the target's module is built first and its path is the
# executable's PLUGINSDK_TEST_PLUGIN, a string to load:
#   pluginsdk::testing::Match match = pluginsdk::testing::MatchBuilder().start();
#   ASSERT_TRUE(match.load(PLUGINSDK_TEST_PLUGIN));
# FRAMEWORK gtest links GoogleTest with its main and makes each test a CTest test of its own, run
# in a process of its own, so that a plugin's crash fails that test alone, with the host's line
# naming the plugin, the call and the frame. Without it (or with none), the executable is one
# test and brings its own main: Catch2, doctest or a framework of the author's. The testing
# library is built for Linux: with the Windows kit this says so and adds nothing.
include_guard(GLOBAL)

function(pluginsdk_add_tests name)
  set(usage "expected pluginsdk_add_tests(<name> SOURCES <file>... [PLUGIN <target>] [FRAMEWORK gtest|none])")
  cmake_parse_arguments(_PLUGINSDK_TESTS "" "PLUGIN;FRAMEWORK" "SOURCES" ${ARGN})
  if(_PLUGINSDK_TESTS_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "pluginsdk_add_tests(${name}): unexpected ${_PLUGINSDK_TESTS_UNPARSED_ARGUMENTS}; ${usage}")
  endif()
  if(NOT _PLUGINSDK_TESTS_SOURCES)
    message(FATAL_ERROR "pluginsdk_add_tests(${name}): no SOURCES; ${usage}")
  endif()
  if(NOT TARGET pluginsdk::testing AND WIN32)
    message(WARNING "pluginsdk_add_tests(${name}): the Windows kit has no testing library; ${name} is not built")
    return()
  elseif(NOT TARGET pluginsdk::testing)
    message(FATAL_ERROR "pluginsdk_add_tests(${name}): no pluginsdk::testing; find_package(pluginsdk) first")
  endif()
  add_executable(${name} ${_PLUGINSDK_TESTS_SOURCES})
  target_link_libraries(${name} PRIVATE pluginsdk::testing)
  if(_PLUGINSDK_TESTS_PLUGIN)
    if(NOT TARGET ${_PLUGINSDK_TESTS_PLUGIN})
      message(FATAL_ERROR "pluginsdk_add_tests(${name}): PLUGIN ${_PLUGINSDK_TESTS_PLUGIN} is not a target")
    endif()
    add_dependencies(${name} ${_PLUGINSDK_TESTS_PLUGIN})
    target_compile_definitions(${name} PRIVATE PLUGINSDK_TEST_PLUGIN="$<TARGET_FILE:${_PLUGINSDK_TESTS_PLUGIN}>")
  endif()
  if(_PLUGINSDK_TESTS_FRAMEWORK STREQUAL "gtest")
    find_package(GTest REQUIRED)
    include(GoogleTest)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  elseif(NOT _PLUGINSDK_TESTS_FRAMEWORK OR _PLUGINSDK_TESTS_FRAMEWORK STREQUAL "none")
    add_test(NAME ${name} COMMAND ${name})
  else()
    message(FATAL_ERROR "pluginsdk_add_tests(${name}): FRAMEWORK ${_PLUGINSDK_TESTS_FRAMEWORK}: expected gtest or none")
  endif()
endfunction()
