#include <AppConfig.h>
#include <DbConnection.h>
#include <TestSupport.h>
#include <dmFirebird.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The exit status of `pid` once it ends within `limit`; nullopt (and the child killed) if it does not.
std::optional<int> WaitForExit(pid_t pid, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(20ms);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return std::nullopt;
}

// The program in private folders; up once its database file is there and a moment has passed.
TEST(Program, TerminationSignalsEndItWithStatusZeroAndTheDatabaseOpensCleanly) {
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    TIsolatedFolders folders("kassora-app");
    TScopedEnvironment home("HOME", folders.Temp().Path().string());
    TScopedEnvironment platform("QT_QPA_PLATFORM", "offscreen");
    const fs::path config = fs::path(GetConfigFilePath());

    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::execl(KASSORA_PROGRAM, KASSORA_PROGRAM, nullptr);
      ::_exit(127);
    }
    const auto upBy = std::chrono::steady_clock::now() + 60s;
    while (!fs::exists(config) && std::chrono::steady_clock::now() < upBy) std::this_thread::sleep_for(50ms);
    std::this_thread::sleep_for(2s);  // past the database open, into the event loop
    ASSERT_EQ(::kill(pid, signal), 0);
    EXPECT_EQ(WaitForExit(pid, 5s), 0);

    const std::string database = ReadConfig("Database", "DBPath", "");
    ASSERT_TRUE(fs::exists(database));
    ConnectDatabase(database, ctEmbedded);
    EXPECT_NO_THROW(GetConnection().ExecSQL("SELECT 1 FROM RDB$DATABASE"));
    DisconnectDatabase();
  }
}

}  // namespace
