#pragma once

#include <ChildProcess.h>

#include <filesystem>
#include <string>

// This test program started again as a child process that runs only the tests `filter` names
// ("Suite.*"), with `variable`=`value` added to its environment and its output in `outputFile`.
inline TChildProcess StartThisTestProgram(const std::string& filter, const std::string& variable,
                                          const std::string& value, const std::string& outputFile) {
  return TChildProcess({std::filesystem::read_symlink("/proc/self/exe").string(), "--gtest_filter=" + filter},
                       {{variable, value}}, outputFile);
}
