#pragma once
// Shared by the tests of the shell's windows: private data and settings folders, a database of
// their own, and message boxes answered and recorded.

#include <AppConfig.h>
#include <DbQuery.h>
#include <PosDialogs.h>
#include <dmFirebird.h>

#include <TestSupport.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Data folder, settings folder and temporary folder of the test's own; message boxes are answered
// from `Answers` (then `Answer`) and recorded.
class TWindowsTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetPosMessageHook([this](const TPosMessage& m) {
      Messages.push_back(m);
      if (Answers.empty()) return Answer;
      const int answer = Answers.front();
      Answers.pop_front();
      return answer;
    });
  }
  void TearDown() override { SetPosMessageHook(nullptr); }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const TPosMessage& m : Messages) texts.push_back(m.Text);
    return texts;
  }

  TIsolatedFolders Folders{"kassora-windows"};
  const TTempFolder& Temp = Folders.Temp();
  std::vector<TPosMessage> Messages;
  std::deque<int> Answers;
  int Answer = mrOk;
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
