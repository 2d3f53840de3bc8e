# Shared build helpers.
include(GoogleTest)

# kassora_tests(<target> LABEL <label> [LABELS more...] LIBS <libs...> [SOURCES <files...>]
#               [DEFINITIONS <defs...>] [PROPERTIES <name> <value> ...])
# Builds GoogleTest executables from SOURCES (default: every tests/*.cpp beside the caller) and
# registers each test case with CTest under the given labels and test properties (TIMEOUT,
# RESOURCE_LOCK, ...). Files named *.Slow.Test.cpp go into a second executable, <target>_slow,
# whose tests also carry the label "slow", so a quick run can leave them out with -LE slow.
# The shared test main (TestMain.cpp) points HOME, LOCALAPPDATA, ALLUSERSPROFILE and the XDG
# folders at a private folder in the build tree and sets KASSORA_SOURCE_DIR to the repository root.
function(kassora_tests target)
  cmake_parse_arguments(KT "" "LABEL" "LABELS;LIBS;SOURCES;DEFINITIONS;PROPERTIES" ${ARGN})
  if(NOT KT_SOURCES)
    file(GLOB KT_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp")
  endif()
  set(slow_sources ${KT_SOURCES})
  list(FILTER slow_sources INCLUDE REGEX "\\.Slow\\.Test\\.cpp$")
  set(quick_sources ${KT_SOURCES})
  list(FILTER quick_sources EXCLUDE REGEX "\\.Slow\\.Test\\.cpp$")
  set(labels ${KT_LABEL} ${KT_LABELS})
  if(quick_sources)
    _kassora_test_executable(${target} "${quick_sources}" "${labels}")
  endif()
  if(slow_sources)
    _kassora_test_executable(${target}_slow "${slow_sources}" "${labels};slow")
  endif()
endfunction()

# One test executable of kassora_tests; reads KT_LIBS, KT_DEFINITIONS and KT_PROPERTIES of the caller.
function(_kassora_test_executable target sources labels)
  add_executable(${target} ${sources} "${PROJECT_SOURCE_DIR}/cmake/TestMain.cpp")
  target_link_libraries(${target} PRIVATE ${KT_LIBS} Kassora::testing GTest::gtest GTest::gmock)
  target_compile_definitions(${target} PRIVATE
    KASSORA_TEST_HOME="${CMAKE_BINARY_DIR}/test-home/${target}"
    KASSORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    ${KT_DEFINITIONS})
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
    TEST_LIST ${target}_TESTS)
  # Discovery hands its properties on as a flat list and so cannot carry a list value such as two
  # labels; labels and the other properties are set by a script that CTest runs after the
  # discovered tests are known.
  set(properties "LABELS \"${labels}\"")
  set(rest ${KT_PROPERTIES})
  while(rest)
    list(POP_FRONT rest name value)
    string(APPEND properties " ${name} \"${value}\"")
  endwhile()
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}_properties.cmake")
  file(WRITE "${script}"
    "if(${target}_TESTS)\n  set_tests_properties(\${${target}_TESTS} PROPERTIES ${properties})\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()
