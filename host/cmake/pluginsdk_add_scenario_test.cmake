# pluginsdk_add_scenario_test(<name> <scenario> <expected> [PLUGIN <target>] [STRICT])
#
# A CTest test that plays <scenario> with the kit's simhost and holds the draws against
# <expected> (`simhost run --expect`), so that `ctest` in a plugin's build is its CI. With PLUGIN
# the test runs against that target's module (built first, as the test needs it); without, the
# scenario's own "plugin". STRICT fails the test on any error line the run logs. Relative paths
# are taken from the calling CMakeLists.txt's folder. The expected draws are written once with
#   simhost run <scenario> --plugin <module> --expect <expected> --update-expect
include_guard(GLOBAL)

# The test both forms make: `simhost ARGUMENTS`, with --plugin and --strict as asked.
function(_pluginsdk_add_simhost_test form name plugin strict)
  if(NOT TARGET pluginsdk::simhost)
    message(FATAL_ERROR "${form}(${name}): no pluginsdk::simhost; find_package(pluginsdk) first")
  endif()
  set(arguments ${ARGN})
  if(plugin)
    if(NOT TARGET ${plugin})
      message(FATAL_ERROR "${form}(${name}): PLUGIN ${plugin} is not a target")
    endif()
    list(APPEND arguments --plugin $<TARGET_FILE:${plugin}>)
  endif()
  if(strict)
    list(APPEND arguments --strict)
  endif()
  add_test(NAME ${name} COMMAND pluginsdk::simhost ${arguments})
endfunction()

# The options both functions take, [PLUGIN <target>] [STRICT], into _PLUGINSDK_TEST_PLUGIN and
# _PLUGINSDK_TEST_STRICT; anything else stops the configure with the call's usage.
macro(_pluginsdk_test_options function name usage)
  cmake_parse_arguments(_PLUGINSDK_TEST "STRICT" "PLUGIN" "" ${ARGN})
  if(_PLUGINSDK_TEST_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "${function}(${name}): unexpected ${_PLUGINSDK_TEST_UNPARSED_ARGUMENTS}; "
                        "expected ${function}(${usage} [PLUGIN <target>] [STRICT])")
  endif()
endmacro()

function(pluginsdk_add_scenario_test name scenario expected)
  _pluginsdk_test_options(pluginsdk_add_scenario_test ${name} "<name> <scenario> <expected>" ${ARGN})
  cmake_path(ABSOLUTE_PATH scenario BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  cmake_path(ABSOLUTE_PATH expected BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  _pluginsdk_add_simhost_test(pluginsdk_add_scenario_test ${name} "${_PLUGINSDK_TEST_PLUGIN}" ${_PLUGINSDK_TEST_STRICT}
                              run ${scenario} --expect ${expected})
endfunction()

# pluginsdk_add_scenario_suite(<name> <folder> [PLUGIN <target>] [STRICT])
#
# One CTest test that runs every scenario under <folder> that has its expected draws beside it
# (NAME.json and NAME.expected.jsonl) as a suite (`simhost test`), each case in a process of its
# own, and writes the suite's JUnit report beside the build (<name>.junit.xml) for a CI system to
# read. PLUGIN and STRICT as for pluginsdk_add_scenario_test; a relative <folder> is taken from the
# calling CMakeLists.txt's folder. The expected draws of every case are written once with
#   simhost test <folder> --plugin <module> --update-expect
function(pluginsdk_add_scenario_suite name folder)
  _pluginsdk_test_options(pluginsdk_add_scenario_suite ${name} "<name> <folder>" ${ARGN})
  cmake_path(ABSOLUTE_PATH folder BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT IS_DIRECTORY ${folder})
    message(FATAL_ERROR "pluginsdk_add_scenario_suite(${name}): ${folder}: expected a folder of scenarios")
  endif()
  _pluginsdk_add_simhost_test(pluginsdk_add_scenario_suite ${name} "${_PLUGINSDK_TEST_PLUGIN}"
                              ${_PLUGINSDK_TEST_STRICT} test ${folder} --junit ${CMAKE_CURRENT_BINARY_DIR}/${name}.junit.xml)
endfunction()
