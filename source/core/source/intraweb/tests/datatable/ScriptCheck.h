/*
 * Runs JavaScript through node for the tests, either checking its syntax or collecting its output,
 * with the script written to a file in a temporary folder that lives as long as the call.
 */
#pragma once

#include <TestSupport.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

// Whether node parses the script (syntax only: `node --check`).
inline ::testing::AssertionResult ParsesAsScript(const std::string& script) {
  TTempFolder folder;
  const std::string path = (folder.Path() / "script.js").string();
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before node reads it.
  std::ofstream(path) << script;
  const std::string command = std::string(KASSORA_NODE) + " --check " + path + " 2>&1";
  if (std::system(command.c_str()) != 0) return ::testing::AssertionFailure() << "node rejects:\n" << script;
  return ::testing::AssertionSuccess();
}

// What node prints running the script; empty when it fails.
inline std::string NodeOutput(const std::string& script) {
  TTempFolder folder;
  const std::string path = (folder.Path() / "run.js").string();
  std::ofstream(path) << script;
  const std::string command = std::string(KASSORA_NODE) + " " + path;
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    // Output printed before a failure is dropped, so a partial result cannot pass for a full one.
    if (::pclose(pipe) != 0) out.clear();
  }
  return out;
}
