/*
 * Checks that a TGKashService built without explicit readers takes its settings from the
 * POS_REGISTRY table, also on threads other than the one that opened the database. The fixture
 * creates a new embedded database in a temporary folder; the test stores settings, sends queries
 * to a local HTTPS server and looks for the expected signatures in the bodies received.
 */
#include "GKashService.h"

#include <AppSession.h>
#include <PosRegistry.h>
#include <TestHttpsServer.h>
#include <dmFirebird.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

// A fresh database holding only POS_REGISTRY, in private settings folders.
class GKashRegistrySettingsTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's folder.
    Root = std::filesystem::temp_directory_path() / ("kassora-gkash-" + std::to_string(::getpid()));
    std::filesystem::remove_all(Root);
    ::setenv("LOCALAPPDATA", (Root / "local").c_str(), 1);
    ::setenv("ALLUSERSPROFILE", (Root / "shared").c_str(), 1);
    TAppSession::DBPath = (Root / "db" / "Kassora-0001.FDB").string();
    TDbConnectionParams params;
    params.Database = TAppSession::DBPath;
    params.Password = DatabaseAdminPassword();
    TDbConnection::CreateDatabase(params);
    ConnectDatabase(TAppSession::DBPath, ctEmbedded);
    GetConnection().ExecSQL(
        "CREATE TABLE POS_REGISTRY (RNAME VARCHAR(80) NOT NULL PRIMARY KEY, RTYPE INTEGER, RVALUE VARCHAR(255), "
        "RDATA BLOB, ROWVER INTEGER)");
  }

  void TearDown() override {
    // Disconnecting comes first so that the database is released before its folder goes. The
    // error_code overload keeps a failed removal from throwing.
    DisconnectDatabase();
    std::error_code ec;
    std::filesystem::remove_all(Root, ec);
  }

  std::filesystem::path Root;
};

TEST_F(GKashRegistrySettingsTest, ReadsItsSettingsOnWorkerThreadsAndTheKeyFromTheProtectedStore) {
  TTestHttpsServer server;
  server.Answer("POST", "/api/payment/query", {.Status = 200, .Body = R"({"status":"88"})"});
  // The trailing slash here and the spaces round the merchant ID must not reach the request: the
  // path below has no double slash and the signed text holds plain M-77.
  UpsertRegistryValue(GKashBaseUrlKey, server.Url("/"), rtText);
  UpsertRegistryValue(GKashMerchantIdKey, " M-77 ", rtText);
  StoreGKashSignatureKey("key-1");
  EXPECT_EQ(GetRegistryValue(GKashSignatureKeyKey).find("key-1"), std::string::npos);  // not stored in clear

  auto queryOnAWorker = [&] {
    std::string error;
    std::thread worker([&] {
      TGKashService service;
      service.SetCaFile(server.CaFile());
      TGKashTerminalResponse response;
      service.GKashQueryPayment(Currency(1), "C", response, error);
    });
    worker.join();
    return error;
  };
  EXPECT_EQ(queryOnAWorker(), "");
  UpsertRegistryValue(GKashSignatureKeyKey, "clear-2", rtText);  // as stored before keys were protected
  EXPECT_EQ(queryOnAWorker(), "");

  const std::vector<TTestHttpRequest> requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].Path, "/api/payment/query");
  // The key is signed in capitals, and Currency(1) as 100, its amount in cents.
  const std::string signed1 = GKashSha512Hex("KEY-1;M-77;C;100;MYR", false);
  const std::string signed2 = GKashSha512Hex("CLEAR-2;M-77;C;100;MYR", false);
  EXPECT_NE(requests[0].Body.find(signed1), std::string::npos) << requests[0].Body;
  EXPECT_NE(requests[1].Body.find(signed2), std::string::npos) << requests[1].Body;
}

}  // namespace
