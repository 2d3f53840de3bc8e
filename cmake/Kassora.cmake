# Shared build helpers.
include(GoogleTest)

# kassora_tests(<target> LABEL <label> [LABELS more...] LIBS <libs...> [SOURCES <files...>])
# Builds one GoogleTest executable from SOURCES (default: every tests/*.Test.cpp beside the caller)
# and registers each test case with CTest under the given labels. Every test runs with LOCALAPPDATA,
# ALLUSERSPROFILE and HOME pointing at a private folder in the build tree, so no test touches the
# developer's own settings or data.
function(kassora_tests target)
  cmake_parse_arguments(KT "" "LABEL" "LABELS;LIBS;SOURCES" ${ARGN})
  if(NOT KT_SOURCES)
    file(GLOB KT_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp")
  endif()
  if(NOT KT_SOURCES)
    return()
  endif()
  add_executable(${target} ${KT_SOURCES})
  target_link_libraries(${target} PRIVATE ${KT_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  set(home "${CMAKE_BINARY_DIR}/test-home/${target}")
  file(MAKE_DIRECTORY "${home}")
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
    PROPERTIES
      LABELS "${KT_LABEL};${KT_LABELS}"
      ENVIRONMENT "LOCALAPPDATA=${home}/local;ALLUSERSPROFILE=${home}/shared;HOME=${home};QT_QPA_PLATFORM=offscreen;KASSORA_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()
