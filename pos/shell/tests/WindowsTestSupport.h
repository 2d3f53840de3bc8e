#pragma once
// Shared by the tests of the shell's windows: private data and settings folders, a database of
// their own, and message boxes answered and recorded.

#include <AppConfig.h>
#include <DbQuery.h>
#include <PosDialogs.h>
#include <dmFirebird.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class TWindowsTempFolder {
public:
  TWindowsTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kassora-windows-XXXXXX").string();
    FPath = ::mkdtemp(pattern.data());
  }
  ~TWindowsTempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(FPath, ec);
  }
  std::string File(const std::string& name) const { return (FPath / name).string(); }

private:
  std::filesystem::path FPath;
};

// Data folder, settings folder and temporary folder of the test's own; message boxes are answered
// from `Answers` (then `Answer`) and recorded.
class TWindowsTest : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char* name : {"ALLUSERSPROFILE", "LOCALAPPDATA", "TMPDIR"}) {
      const char* old = std::getenv(name);
      FOldEnv.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    }
    std::filesystem::create_directories(Temp.File("tmp"));
    ::setenv("ALLUSERSPROFILE", Temp.File("shared").c_str(), 1);
    ::setenv("LOCALAPPDATA", Temp.File("local").c_str(), 1);
    ::setenv("TMPDIR", Temp.File("tmp").c_str(), 1);
    SetPosMessageHook([this](const TPosMessage& m) {
      Messages.push_back(m);
      if (Answers.empty()) return Answer;
      const int answer = Answers.front();
      Answers.pop_front();
      return answer;
    });
  }
  void TearDown() override {
    SetPosMessageHook(nullptr);
    for (const auto& [name, value] : FOldEnv) {
      if (value) ::setenv(name, value->c_str(), 1);
      else ::unsetenv(name);
    }
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const TPosMessage& m : Messages) texts.push_back(m.Text);
    return texts;
  }

  TWindowsTempFolder Temp;
  std::vector<TPosMessage> Messages;
  std::deque<int> Answers;
  int Answer = mrOk;

private:
  std::vector<std::pair<const char*, std::optional<std::string>>> FOldEnv;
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
