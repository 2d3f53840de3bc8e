#pragma once
// Shared by the tests of windows: private data and settings folders, a database of their own, and
// message boxes answered and recorded.

#include <AppConfig.h>
#include <DbQuery.h>
#include <MessageRecorder.h>
#include <dmFirebird.h>

#include <TestSupport.h>

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

// Data folder, settings folder and temporary folder of the test's own; message boxes are answered
// from `Answers` (then `Answer`) and recorded in `Messages`.
class TWindowsTest : public ::testing::Test {
protected:
  std::vector<std::string> Texts() const { return Recorder.Texts(); }

  TIsolatedFolders Folders{"kassora-windows"};
  const TTempFolder& Temp = Folders.Temp();
  TMessageRecorder Recorder;
  std::vector<TPosMessage>& Messages = Recorder.Messages;
  std::deque<int>& Answers = Recorder.Answers;
  int& Answer = Recorder.Answer;
};

// ... with the shared connection open on a new "Kassora-0001.FDB" in the data folder.
class TWindowsDbTest : public TWindowsTest {
protected:
  void SetUp() override {
    TWindowsTest::SetUp();
    ConnectDatabase(GetDefaultDatabasePath(), ctEmbedded);
  }
  void TearDown() override {
    DisconnectDatabase();
    TWindowsTest::TearDown();
  }
  void Exec(const std::string& sql) { GetConnection().ExecSQL(sql); }
};
