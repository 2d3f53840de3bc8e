#include <AppConfig.h>
#include <ChildProcess.h>
#include <DbConnection.h>
#include <EngineFolders.h>
#include <TestSupport.h>
#include <dmFirebird.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The program started in a child process with stdout and stderr going to `output`; `asUser` runs
// it as nobody (the caller must be root). It finds the engine's folders from its own home folder,
// not from this test's, which live in the test's home for the whole test program (see Engine()).
TChildProcess StartProgram(const fs::path& output, bool asUser = false) {
  std::vector<std::string> arguments{KASSORA_PROGRAM};
  if (asUser)
    arguments.insert(arguments.begin(), {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"});
  return TChildProcess(std::move(arguments), {{"FIREBIRD_LOCK", std::nullopt}, {"FIREBIRD_TMP", std::nullopt}}, output);
}

// The clock's time servers on a closed loopback port, so that the program never reaches beyond this
// machine; written to its settings before it starts.
void KeepTheClockLocal() {
  for (const char* key : {"TimeServer1", "TimeServer2"}) WriteConfig("Internet", key, "https://127.0.0.1:9/");
}

// This process's engine folders, fixed before a test moves HOME to a folder it removes at its end.
void Engine() { UsePrivateEngineFolders(); }

// The program in private folders; up once its database file is there and a moment has passed.
TEST(Program, TerminationSignalsEndItWithStatusZeroAndTheDatabaseOpensCleanly) {
  Engine();
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    TIsolatedFolders folders("kassora-app");
    TScopedEnvironment home("HOME", folders.Temp().Path().string());
    TScopedEnvironment platform("QT_QPA_PLATFORM", "offscreen");
    KeepTheClockLocal();

    TChildProcess program = StartProgram(folders.Temp().File("output.txt"));
    WaitUntil([] { return !ReadConfig("Database", "DBPath", "").empty(); }, 60s);
    std::this_thread::sleep_for(2s);  // past the database open, into the event loop
    EXPECT_EQ(program.Stop(signal, 5s), 0);

    const std::string database = ReadConfig("Database", "DBPath", "");
    ASSERT_TRUE(fs::exists(database));
    ConnectDatabase(database, ctEmbedded);
    EXPECT_NO_THROW(GetConnection().ExecSQL("SELECT 1 FROM RDB$DATABASE"));
    DisconnectDatabase();
  }
}

}  // namespace

namespace {

// The first copy is up once the database has a lock holder; the second gives up on it.
TEST(Program, ASecondCopyOnTheSameDatabaseSaysSoAndEndsWhileTheFirstWorksOn) {
  Engine();
  TIsolatedFolders folders("kassora-app");
  TScopedEnvironment home("HOME", folders.Temp().Path().string());
  TScopedEnvironment platform("QT_QPA_PLATFORM", "offscreen");
  KeepTheClockLocal();

  TChildProcess first = StartProgram(folders.Temp().File("first.txt"));
  ASSERT_TRUE(WaitUntil([] { return !ReadConfig("Database", "DBPath", "").empty(); }, 60s));
  std::this_thread::sleep_for(2s);
  const std::string database = ReadConfig("Database", "DBPath", "");
  TChildProcess second = StartProgram(folders.Temp().File("second.txt"));
  const auto said = [&] { return FileText(folders.Temp().File("second.txt")).find("already running") != std::string::npos; };
  EXPECT_TRUE(WaitUntil(said, 30s)) << FileText(folders.Temp().File("second.txt"));
  EXPECT_NE(FileText(folders.Temp().File("second.txt"))
                .find("Kassora: Kassora is already running on this database:\n" + database + "\n"),
            std::string::npos)
      << FileText(folders.Temp().File("second.txt"));
  // Its message is showing; a stop signal closes it like OK.
  EXPECT_EQ(second.Stop(SIGTERM, 5s), 0);

  EXPECT_TRUE(first.Running());
  EXPECT_EQ(first.Stop(SIGTERM, 5s), 0);
  ConnectDatabase(database, ctEmbedded);
  EXPECT_NO_THROW(GetConnection().ExecSQL("SELECT 1 FROM RDB$DATABASE"));
  DisconnectDatabase();
}

// A damaged database keeps the program up with its message and the switching window; it is not
// an exit. (What the message says and the window's part are checked in the shell's tests.)
TEST(Program, ADamagedDatabaseIsNoReasonToExit) {
  Engine();
  TIsolatedFolders folders("kassora-app");
  TScopedEnvironment home("HOME", folders.Temp().Path().string());
  TScopedEnvironment platform("QT_QPA_PLATFORM", "offscreen");
  const std::string damaged = folders.Temp().File("damaged.fdb");
  std::ofstream(damaged, std::ios::binary) << std::string(1000, '\0');
  WriteConfig("Database", "DBPath", damaged);
  KeepTheClockLocal();

  TChildProcess program = StartProgram(folders.Temp().File("output.txt"));
  std::this_thread::sleep_for(5s);
  EXPECT_TRUE(program.Running()) << FileText(folders.Temp().File("output.txt"));
  EXPECT_EQ(program.Stop(SIGINT, 5s), 0);
  EXPECT_EQ(fs::file_size(damaged), 1000u);
}

// Another user's /tmp/firebird (here the engine's own default, owned by another account, when the
// machine has one) cannot stop the start: the engine's files live in the user's own folders.
TEST(Program, StartsAsAnotherUserWhateverTheSharedTemporaryFolderHolds) {
  if (::geteuid() != 0) GTEST_SKIP() << "cannot drop privileges to run the program as another user";
  TIsolatedFolders folders("kassora-app");
  const fs::path home = folders.Temp().File("nobody");
  fs::create_directories(home);
  for (const auto& entry : fs::recursive_directory_iterator(folders.Temp().Path()))
    ::chown(entry.path().c_str(), 65534, 65534);
  ::chown(folders.Temp().Path().c_str(), 65534, 65534);
  TScopedEnvironment user("HOME", home.string());
  TScopedEnvironment shared("ALLUSERSPROFILE", (home / "shared").string());
  TScopedEnvironment local("LOCALAPPDATA", (home / "local").string());
  TScopedEnvironment configHome("XDG_CONFIG_HOME", (home / ".config").string());
  TScopedEnvironment dataHome("XDG_DATA_HOME", (home / ".local/share").string());
  TScopedEnvironment cacheHome("XDG_CACHE_HOME", std::nullopt);
  TScopedEnvironment runtime("XDG_RUNTIME_DIR", std::nullopt);
  TScopedEnvironment lock("FIREBIRD_LOCK", std::nullopt);
  TScopedEnvironment tmp("FIREBIRD_TMP", std::nullopt);
  TScopedEnvironment platform("QT_QPA_PLATFORM", "offscreen");
  KeepTheClockLocal();
  for (const auto& entry : fs::recursive_directory_iterator(home)) ::chown(entry.path().c_str(), 65534, 65534);
  struct stat shared_tmp {};
  if (::stat("/tmp/firebird", &shared_tmp) == 0) RecordProperty("shared_lock_folder_owner", int(shared_tmp.st_uid));

  const fs::path output = folders.Temp().File("output.txt");
  TChildProcess program = StartProgram(output, true);
  const fs::path database = home / "shared/Quorvane/Kassora/DB/Kassora-0001.FDB";
  EXPECT_TRUE(WaitUntil([&] { return fs::exists(database); }, 60s)) << FileText(output);
  std::this_thread::sleep_for(2s);
  EXPECT_TRUE(program.Running()) << FileText(output);
  EXPECT_EQ(program.Stop(SIGTERM, 5s), 0) << FileText(output);
  struct stat engine {};
  ASSERT_EQ(::stat((home / ".cache/kassora/firebird/lock").c_str(), &engine), 0);
  EXPECT_EQ(engine.st_uid, 65534u);
  EXPECT_EQ(engine.st_mode & 0777, 0700u);
}

}  // namespace
