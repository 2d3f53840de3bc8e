# Shared build helpers.
include(GoogleTest)

# kassora_tests(<target> LABEL <label> [LABELS more...] LIBS <libs...> [SOURCES <files...>])
# Builds one GoogleTest executable from SOURCES (default: every tests/*.cpp beside the caller) and
# registers each test case with CTest under the given labels. The shared test main (TestMain.cpp)
# points HOME, LOCALAPPDATA, ALLUSERSPROFILE and the XDG folders at a private folder in the build
# tree and sets KASSORA_SOURCE_DIR to the repository root.
function(kassora_tests target)
  cmake_parse_arguments(KT "" "LABEL" "LABELS;LIBS;SOURCES" ${ARGN})
  if(NOT KT_SOURCES)
    file(GLOB KT_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp")
  endif()
  if(NOT KT_SOURCES)
    return()
  endif()
  add_executable(${target} ${KT_SOURCES} "${PROJECT_SOURCE_DIR}/cmake/TestMain.cpp")
  target_link_libraries(${target} PRIVATE ${KT_LIBS} Kassora::testing GTest::gtest GTest::gmock)
  target_compile_definitions(${target} PRIVATE
    KASSORA_TEST_HOME="${CMAKE_BINARY_DIR}/test-home/${target}"
    KASSORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
    TEST_LIST ${target}_TESTS)
  # Discovery hands its properties on as a flat list and so cannot carry a list value such as two
  # labels; the labels are set by a script that CTest runs after the discovered tests are known.
  set(labels_script "${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake")
  file(WRITE "${labels_script}"
    "if(${target}_TESTS)\n  set_tests_properties(\${${target}_TESTS} PROPERTIES LABELS \"${KT_LABEL};${KT_LABELS}\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${labels_script}")
endfunction()
