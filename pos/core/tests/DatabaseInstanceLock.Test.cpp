// The lock that keeps a second Kassora off a database lives in the program's private engine folder.

#include <DatabaseInstanceLock.h>
#include <TestSupport.h>

#include <gtest/gtest.h>

#include <fstream>

namespace {

// An installation that sets the engine's lock and temporary folders itself still gets its
// instance lock: the private folder is made even though the engine's are given.
TEST(DatabaseInstanceLock, TakenWhenTheEnginesFoldersAreSetBeforehand) {
  TTempFolder folder("kassora-instance-lock");
  TScopedEnvironment home("HOME", folder.File("home"));
  TScopedEnvironment runtime("XDG_RUNTIME_DIR", std::nullopt);
  TScopedEnvironment cache("XDG_CACHE_HOME", std::nullopt);
  TScopedEnvironment lock("FIREBIRD_LOCK", folder.File("engine-lock"));
  TScopedEnvironment tmp("FIREBIRD_TMP", folder.File("engine-tmp"));
  const std::string database = folder.File("Kassora-0001.FDB");
  std::ofstream(database) << "x";

  TDatabaseInstanceLock first, second;
  EXPECT_NO_THROW(first.Acquire(database));
  EXPECT_THROW(second.Acquire(database), EDatabaseInUse);
}

}  // namespace
