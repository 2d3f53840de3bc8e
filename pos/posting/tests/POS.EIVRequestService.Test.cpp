/*
 * Runs the e-invoice request service end to end against a real database and a local HTTPS server
 * in place of the portal. The service is a shared instance, so the fixture swaps its clock, id
 * generator, receipt export and UI queue through SetServices, and the portal client through
 * SetDefault; TearDown has to undo both, because the hooks point into the fixture. A test inserts
 * sales, scripts the server's answers, calls the service, and then compares the ids posted, the
 * sync columns of the sale and the number of notifications. The tests cover a single sale, the
 * resend of pending ones, voids, and the change from sandbox to production.
 */
#include <CheckoutFixture.h>
#include <DBTable.h>
#include <DbQuery.h>
#include <MemDataSet.h>
#include <dmFirebird.h>
#include <DeveloperLog.h>
#include <MyInvois.Token.h>
#include <POS.EIVRequestService.h>
#include <TestHttpsServer.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// An unsigned token of the environment's claims: the client reads, never verifies, them.
std::string Token(const char* env) {
  // The claims sit in the middle of three dot-separated parts, as Base64url JSON. The env claim is
  // what the tests vary to choose between the sandbox and the production portal.
  return "eyJhbGciOiJub25lIn0." + MyInvois::Base64UrlEncode(std::string(R"({"sub":"T01","env":")") + env + "\"}") + ".x";
}

// Builds one scripted answer per status. A status below 300 gets an empty JSON object, which names
// no request id, so the id that was posted has to stay on the sale. Anything else gets an error
// body, for example message "refused 409" for 409.
std::vector<TTestHttpAnswer> Answers(const std::vector<int>& statuses) {
  std::vector<TTestHttpAnswer> answers;
  for (int status : statuses)
    answers.push_back({.Status = status, .Headers = {{"Content-Type", "application/json"}},
                       .Body = status < 300 ? "{}" : R"({"code":"E","message":"refused )" + std::to_string(status) + "\"}"});
  return answers;
}

// A fixture database with a Malaysian company, a fake portal, a fake receipt export and a clock at
// 17 December 2026 (Kuala Lumpur time); every portal call and notification recorded.
class EIVRequestService : public ::testing::Test {
protected:
  void SetUp() override {
    // The zone is set before any sale or clock is used, because the tests rely on UTC times
    // falling on Kuala Lumpur days. tzset makes the C library take up the change.
    setenv("TZ", "Asia/Kuala_Lumpur", 1);
    tzset();
    // The update fills the supplier fields but not COUNTRY; the tests that expect a post set
    // COUNTRY themselves.
    TCheckoutFixture::AddProfile(std::nullopt);
    TCheckoutFixture::Exec("UPDATE " + TDBTable::SY_PROFILE +
                           " SET TIN = 'C123', CA3 = 'MYS', STATECODE = '14', POSTCODE = '50480', CITY = 'KL'");
    TCheckoutFixture::Exec("INSERT INTO " + TDBTable::TAX +
                           " (CODE, DESCRIPTION, TAXRATE, TAXTYPE, TYPECODE) VALUES ('SST6', 'Sales tax', '6%', 1, '01')");
    // A tax with no rate and no type code. ResultsOfOneSale uses it for a sale that has to be left
    // out of e-invoicing.
    TCheckoutFixture::Exec("INSERT INTO " + TDBTable::TAX +
                           " (CODE, DESCRIPTION, TAXRATE, TAXTYPE, TYPECODE) VALUES ('OUT', 'Out of scope', '', 1879244800, '')");
    TEIVPortalSettings settings;
    // Both environments share one server and differ by path prefix, so the path of a request shows
    // which environment was called.
    settings.SandboxApiRoot = Server.Url("/sb");
    settings.ProductionApiRoot = Server.Url("/prod");
    settings.SandboxPortal = "https://sandbox.example/r";
    settings.ProductionPortal = "https://portal.example/r";
    settings.CaFile = Server.CaFile();
    // The lambda reads StoredToken at the time of the call, so a test can change or remove the
    // token after SetUp and the client sees the new value.
    TEIVRequestPOSAPI::SetDefault(std::make_unique<TEIVRequestPOSAPI>(settings, [this] { return StoredToken; }));
    TEIVRequestServices services;
    services.ExportReceiptPdf = [this](const std::string& docNo, TReport*& prepared) {
      prepared = nullptr;
      // The call is recorded before the possible failure, so a failed export still counts in
      // Exports.
      Exports.push_back(docNo);
      if (FailExport) throw std::runtime_error("printer template missing");
      // The process id in the name keeps test processes that run side by side from writing the
      // same file.
      const std::string path = ::testing::TempDir() + "EIV_" + docNo + "_" + std::to_string(::getpid()) + ".pdf";
      std::ofstream(path) << "%PDF-1.4 " << docNo;
      // Remembered so that a test can check that the service deleted the file after use.
      LastPdf = path;
      return path;
    };
    // A fixed clock makes December 2026 the current month, which decides which pending sales are
    // counted.
    services.LocalNow = [] { return MakeDateTime(2026, 12, 17, 10, 0); };
    // Ids are predictable: the first is ...000000000001, the second ...000000000002. The padding
    // gives the usual 36 characters while the counter has one digit.
    services.NewUUID = [this] { return "00000000-0000-4000-8000-" + std::string(11, '0') + std::to_string(++UuidCount); };
    // Work for the UI thread is held here and not run, so a test can check the state before it
    // runs and then run it by hand.
    services.PostToUi = [this](std::function<void()> work) { Queue.push_back(std::move(work)); };
    services.OnUiThread = [] { return true; };
    TEIVRequestService::SetServices(services);
    TEIVRequestService::OnUnsyncChanged = [this] { ++Notifications; };
  }

  // The callback, the services and the portal client all hold lambdas that capture this fixture.
  // They are replaced here, before its members are destroyed, so that the shared service keeps no
  // dangling pointer into it.
  void TearDown() override {
    TEIVRequestService::OnUnsyncChanged = nullptr;
    TEIVRequestService::SetServices(TEIVRequestService::DefaultServices());
    TEIVRequestPOSAPI::SetDefault(nullptr);
    unsetenv("TZ");
    tzset();
  }

  // A sale of one taxed line; `utc` is the stored (UTC) time.
  static void AddSale(int key, const std::string& docNo, const char* utc = "2026-12-17 01:00:00",
                      const char* taxId = "SST6", const char* uuid = nullptr) {
    // Without a uuid the column is stored as NULL, the state of a sale that was never prepared for
    // sending. The default time, 01:00 UTC, is 09:00 in Kuala Lumpur. The tax of 0.60 is 6% of the
    // amount of 10.
    TCheckoutFixture::Exec("INSERT INTO SALES (AUTOKEY, DOCNO, DOCDATETIME, \"TYPE\", AMOUNT, DISCAMT, TAXAMT, ROUNDING, "
                           "EIVREQUEST_UUID) VALUES (:P1, :P2, :P3, 'SL', 10, 0, 0.60, 0, :P4)",
                           {std::int64_t(key), docNo, std::string(utc), uuid ? TDbValue(std::string(uuid)) : TDbValue()});
    // The sale's key doubles as the link to its line. The stored rate and tax amount stay at 6%
    // and 0.60 whatever taxId is given, so a sale with "OUT" differs from a normal one by its tax
    // code alone.
    TCheckoutFixture::Exec("INSERT INTO SALES_ITEMS (SALESID, ITEMCODE, ITEMDESC, UNITPRICE, QTY, DISCAMT, TAXID, TAXRATE, "
                           "TAXAMT, DISCOUNTEDPRICE, IRBM_CLASSIFICATION, ISCUSTOMPRICE, ISWEIGHTBARCODE, ISTEMPLATE, "
                           "TAXINCLUSIVE) VALUES (:P1, 'A1', 'Kopi', 10, 1, 0, :P2, '6%', 0.60, 10, '022', FALSE, FALSE, "
                           "FALSE, FALSE)",
                           {std::int64_t(key), std::string(taxId)});
  }

  struct TSaleState {
    std::string Uuid;
    // Empty stands for NULL in the column, so a test can tell a sale never marked for an
    // environment from one marked as not synced.
    std::optional<bool> Sandbox, Production;
  };
  // Reads through a new query, so the result is what the service has stored in the database and
  // not what it holds in memory.
  static TSaleState StateOf(const std::string& docNo) {
    TDbQuery q(GetConnection());
    q.SetSQL("SELECT EIVREQUEST_UUID, EIVSANDBOX_SYNCED, EIVPRODUCTION_SYNCED FROM SALES WHERE DOCNO = :D");
    q.ParamByName("D").SetString(docNo);
    q.Open();
    TSaleState state{q.FieldByName("EIVREQUEST_UUID").AsString(), {}, {}};
    if (!q.FieldByName("EIVSANDBOX_SYNCED").IsNull()) state.Sandbox = q.FieldByName("EIVSANDBOX_SYNCED").AsBoolean();
    if (!q.FieldByName("EIVPRODUCTION_SYNCED").IsNull()) state.Production = q.FieldByName("EIVPRODUCTION_SYNCED").AsBoolean();
    return state;
  }

  // Lists the request ids of the POSTs in the order the server received them, repeats included.
  // Status queries and withdrawals are skipped, as they are GET and DELETE.
  std::vector<std::string> Posted() {
    std::vector<std::string> ids;
    for (const TTestHttpRequest& r : Server.Requests())
      if (r.Method == "POST") ids.push_back(nlohmann::json::parse(r.Body)["requestId"].get<std::string>());
    return ids;
  }

  // Members are destroyed in reverse order, so the database fixture, declared first, outlives the
  // server and the recorded data.
  TCheckoutFixture Fixture;
  TTestHttpsServer Server;
  // The same instance serves all the tests, so per-test behaviour has to come from the services
  // and the client set in SetUp.
  TEIVRequestService& Service = TEIVRequestService::Instance();
  std::optional<std::string> StoredToken = Token("sandbox");
  std::vector<std::string> Exports;
  std::vector<std::function<void()>> Queue;
  std::string LastPdf;
  bool FailExport = false;
  int UuidCount = 0;
  int Notifications = 0;
};

// Has to build the same text as the fixture's NewUUID, because the expected ids in the tests are
// written with it.
std::string Uuid(int n) { return "00000000-0000-4000-8000-" + std::string(11, '0') + std::to_string(n); }

}  // namespace

TEST_F(EIVRequestService, WithoutTokenTheSaleGetsItsUuidAndNothingIsSent) {
  StoredToken = std::nullopt;
  // Goes back to the default services so that the real id generator is tested. The UI thread check
  // is still replaced, since the test has no UI thread.
  TEIVRequestService::SetServices([&] {
    TEIVRequestServices s = TEIVRequestService::DefaultServices();
    s.OnUiThread = [] { return true; };
    return s;
  }());
  AddSale(1, "SL-1");
  TDeveloperLogCapture log;
  Service.EnsureProcessed("SL-1");
  const std::string uuid = StateOf("SL-1").Uuid;
  // The id has to be a lower-case, hyphenated version 4 UUID: position 14 is the first character
  // of the third group and holds the version digit.
  EXPECT_EQ(uuid.size(), 36u);
  EXPECT_EQ(uuid.find_first_not_of("0123456789abcdef-"), std::string::npos) << uuid;
  EXPECT_EQ(uuid[14], '4');
  EXPECT_TRUE(Server.Requests().empty());
  // A sale that is not sent causes no notification, and without a token the unsynced count below
  // is 0 even though the log calls the sale pending.
  EXPECT_EQ(Notifications, 0);
  EXPECT_EQ(log.Lines(TLogCategory::EInvoice), std::vector<std::string>{"[EInvoice] [EIVRequest] SL-1 remains pending"});
  EXPECT_EQ(Service.GetUnsyncedCount(), 0);
}

// One call of EnsureProcessed per case, each on a sale of its own. A 409 means the id is taken, so
// the service draws a new id and posts again, three posts at the most. With 409, 409, 200 the ids
// 1, 2 and 3 are posted and 3 is stored. A 503, 429 or 400 ends the call after one post, and the
// id stays on the sale for a later attempt.
TEST_F(EIVRequestService, SendingAcceptedRetriedAndRefused) {
  struct TCase {
    const char* Name;
    std::vector<int> Statuses;
    TEIVRequestService::TResult Result;
    std::vector<std::string> PostedIds;
    std::string StoredUuid;
    bool Synced;
  };
  const TCase cases[] = {
      {"accepted", {200}, TEIVRequestService::rDone, {Uuid(1)}, Uuid(1), true},
      {"201 is a success", {201}, TEIVRequestService::rDone, {Uuid(1)}, Uuid(1), true},
      {"two clashes", {409, 409, 200}, TEIVRequestService::rDone, {Uuid(1), Uuid(2), Uuid(3)}, Uuid(3), true},
      {"three clashes", {409, 409, 409}, TEIVRequestService::rFailed, {Uuid(1), Uuid(2), Uuid(3)}, Uuid(3), false},
      {"unavailable", {503}, TEIVRequestService::rTransient, {Uuid(1)}, Uuid(1), false},
      {"throttled", {429}, TEIVRequestService::rTransient, {Uuid(1)}, Uuid(1), false},
      {"refused", {400}, TEIVRequestService::rFailed, {Uuid(1)}, Uuid(1), false},
  };
  // The back office's profile table may keep the country wider than two letters.
  TCheckoutFixture::Exec("ALTER TABLE " + TDBTable::SY_PROFILE + " ALTER COLUMN COUNTRY TYPE VARCHAR(10)");
  int key = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string docNo = "SL-" + std::to_string(++key);
    AddSale(key, docNo);
    // Restarts the ids, so that each case can expect its first post to carry Uuid(1).
    UuidCount = 0;
    Server.ClearRequests();
    Server.AnswerInTurn("POST", "/sb/request/invoice", Answers(c.Statuses));
    TCheckoutFixture::Exec("UPDATE " + TDBTable::SY_PROFILE + " SET COUNTRY = ' my '");  // trimmed, any case
    // The counter runs on through the cases, so each one compares against its value before the
    // call.
    const int before = Notifications;
    Service.EnsureProcessed(docNo);
    EXPECT_EQ(Posted(), c.PostedIds);
    const TSaleState state = StateOf(docNo);
    EXPECT_EQ(state.Uuid, c.StoredUuid);
    // NULL and false both count as not synced here; a failed send may leave either.
    EXPECT_EQ(state.Sandbox.value_or(false), c.Synced);
    EXPECT_FALSE(state.Production.has_value());
    // One notification per call, whether it took one post or three and whether it succeeded or
    // failed.
    EXPECT_EQ(Notifications, before + 1);
    // The exported PDF has to be gone after failures as well as after success, or receipts would
    // pile up on the terminal.
    EXPECT_FALSE(std::filesystem::exists(LastPdf));
  }
  // The answer may name the id the portal keeps.
  AddSale(50, "SL-50");
  // Here the success body names an id, and that id has to replace the one generated for the post.
  Server.Answer("POST", "/sb/request/invoice", {.Status = 200, .Body = R"({"requestId":"portal-id"})"});
  Service.EnsureProcessed("SL-50");
  EXPECT_EQ(StateOf("SL-50").Uuid, "portal-id");
}

// Covers sales that never reach the portal: one excluded by its tax code, one whose export fails,
// an empty document number and an unknown one.
TEST_F(EIVRequestService, ResultsOfOneSale) {
  AddSale(1, "SL-EXCL", "2026-12-17 01:00:00", "OUT");
  AddSale(2, "SL-PDF");
  TCheckoutFixture::Exec("UPDATE " + TDBTable::SY_PROFILE + " SET COUNTRY = 'MY'");
  Service.EnsureProcessed("SL-EXCL");
  // The excluded sale is dropped before an id is drawn or a receipt exported.
  EXPECT_EQ(StateOf("SL-EXCL").Uuid, "");
  EXPECT_TRUE(Exports.empty());
  FailExport = true;
  TDeveloperLogCapture log;
  Service.EnsureProcessed("SL-PDF");
  // The id is stored before the export, so it survives the failure and a later attempt can use it
  // again. That it is the first id also shows that the excluded sale used none.
  EXPECT_EQ(StateOf("SL-PDF").Uuid, Uuid(1));
  EXPECT_TRUE(Server.Requests().empty());
  EXPECT_EQ(log.Lines(TLogCategory::EInvoice),
            (std::vector<std::string>{"[EInvoice] [EIVRequest] Unexpected error for SL-PDF: printer template missing",
                                      "[EInvoice] [EIVRequest] SL-PDF remains pending"}));
  EXPECT_EQ(Service.GetUnsyncedCount(), 1);  // the excluded sale never counts
  // Neither call may throw or export anything; the one export counted below is the failed one of
  // SL-PDF.
  Service.EnsureProcessed("");
  Service.EnsureProcessed("NO-SUCH");
  EXPECT_EQ(Exports.size(), 1u);
}

// Runs the resend several times over the same three sales. A failure on the first sale ends the
// run, so the others are not posted.
TEST_F(EIVRequestService, ResendStopsWhereTheNextSaleWouldFailToo) {
  TCheckoutFixture::Exec("UPDATE " + TDBTable::SY_PROFILE + " SET COUNTRY = 'MY'");
  AddSale(1, "SL-1", "2026-12-17 01:00:00", "SST6", "u-1");
  AddSale(2, "SL-2", "2026-12-17 02:00:00", "SST6", "u-2");
  AddSale(3, "SL-3", "2026-12-17 03:00:00", "SST6", "u-3");
  AddSale(4, "SL-OLD", "2026-11-30 15:00:00", "SST6", "u-old");  // 30 Nov 23:00 local: last month
  // The count and the list cover the current local month, so SL-OLD is left out of both.
  EXPECT_EQ(Service.GetUnsyncedCount(), 3);
  EXPECT_EQ(Service.GetPendingDocNos(), (std::vector<std::string>{"SL-1", "SL-2", "SL-3"}));

  struct TCase {
    const char* Name;
    std::vector<int> Statuses;
    bool Success;
    std::vector<std::string> Posted;
  };
  // The order matters: the two failing cases leave all three sales pending for the next case, and
  // the last one clears them. A 503 is tried three times with the same id, unlike a clash, which
  // changes the id. A 400 is not repeated. In the last case the single 200 has to answer all three
  // posts.
  const TCase cases[] = {
      {"unavailable thrice on the first", {503, 503, 503}, false, {"u-1", "u-1", "u-1"}},
      {"refused once on the first", {400}, false, {"u-1"}},
      {"all accepted", {200}, true, {"u-1", "u-2", "u-3"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Server.ClearRequests();
    Server.AnswerInTurn("POST", "/sb/request/invoice", Answers(c.Statuses));
    std::vector<std::string> progress;
    bool done = false, success = false;
    const int before = Notifications;
    Service.ResendPendingEIVRequests([&](bool ok) { done = true, success = ok; },
                                     [&](int position, int total, const std::string& docNo) {
                                       progress.push_back(std::to_string(position) + "/" + std::to_string(total) + " " + docNo);
                                     });
    EXPECT_FALSE(done);  // deferred to the UI queue
    ASSERT_EQ(Queue.size(), 1u);
    // The work is moved out and the queue emptied before it runs, so anything it queues itself is
    // not lost.
    auto work = std::move(Queue.front());
    Queue.clear();
    work();
    EXPECT_TRUE(done);
    EXPECT_EQ(success, c.Success);
    EXPECT_EQ(Posted(), c.Posted);
    EXPECT_EQ(Notifications, before + 1);  // once, at the end of the run
    // Progress counts from 1, and its total is the number of pending sales, not the number posted
    // before a stop.
    EXPECT_EQ(progress.front(), "1/3 SL-1");
  }
  EXPECT_EQ(Service.GetUnsyncedCount(), 0);
  const int before = Notifications;
  EXPECT_TRUE(Service.ProcessResendPendingEIVRequests(nullptr));  // nothing pending still notifies
  EXPECT_EQ(Notifications, before + 1);

  // A resend that starts inside a running one returns at once.
  AddSale(5, "SL-5", "2026-12-17 04:00:00", "SST6", "u-5");
  Server.Answer("POST", "/sb/request/invoice", {.Status = 200, .Body = "{}"});
  TEIVRequestService::SetServices([&] {
    TEIVRequestServices s = TEIVRequestService::DefaultServices();
    s.OnUiThread = [] { return true; };
    // The export runs in the middle of the outer resend, which makes it the place to start a
    // second one. The inner call has to return false without touching the sale.
    s.ExportReceiptPdf = [&](const std::string&, TReport*& prepared) {
      prepared = nullptr;
      EXPECT_FALSE(Service.ProcessResendPendingEIVRequests(nullptr));
      const std::string path = ::testing::TempDir() + "nested.pdf";
      std::ofstream(path) << "%PDF";
      return path;
    };
    // The default services bring the real clock back, so the fixed date is set again; otherwise
    // SL-5 might not fall in the current month.
    s.LocalNow = [] { return MakeDateTime(2026, 12, 17, 10, 0); };
    return s;
  }());
  EXPECT_TRUE(Service.ProcessResendPendingEIVRequests(nullptr));
}

// A void takes two steps: CheckVoidSales asks for the request's status and fills the context, and
// CompleteVoidSales uses that context to withdraw the request and clear the sync mark.
TEST_F(EIVRequestService, VoidsAskThePortalOnlyForSyncedSales) {
  TEIVRequestPOSAPI::Default().ConfigureEnv();
  struct TCase {
    const char* Status;
    bool Allowed;
    bool Raises;
    bool Deletes;
  };
  // A valid e-invoice blocks the void. An expired request lets it through with nothing to
  // withdraw, and a pending one has to be deleted at the portal first. Any other status, such as
  // Cancelled or an empty one, raises an error; Allowed is then not compared, because the
  // exception leaves before the comparison.
  const TCase cases[] = {
      {"Valid", false, false, false}, {"Expired", true, false, false}, {"Pending", true, false, true},
      {"Cancelled", true, true, false}, {"", true, true, false},
  };
  int key = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Status);
    const std::string uuid = "u-" + std::to_string(++key);
    AddSale(key, "SL-" + std::to_string(key), "2026-12-17 01:00:00", "SST6", uuid.c_str());
    TCheckoutFixture::Exec("UPDATE SALES SET EIVSANDBOX_SYNCED = TRUE WHERE AUTOKEY = :P1", {std::int64_t(key)});
    Server.ClearRequests();
    Server.Answer("GET", "/sb/request/invoice/" + uuid,
                  {.Status = 200, .Body = std::string(R"({"requestId":")") + uuid + R"(","status":")" + c.Status + "\"}"});
    Server.Answer("DELETE", "/sb/request/invoice/" + uuid, {.Status = 200, .Body = "{}"});
    TEIVVoidContext context;
    try {
      EXPECT_EQ(Service.CheckVoidSales(key, context), c.Allowed);
      EXPECT_FALSE(c.Raises);
    } catch (const std::runtime_error& e) {
      EXPECT_TRUE(c.Raises);
      EXPECT_STREQ(e.what(), "Unable to verify the e-Invoice request status. Please check your connection and try again.");
      // After an error there is no context to check and no void to complete.
      continue;
    }
    EXPECT_EQ(context.DocNo, "SL-" + std::to_string(key));
    // The context keeps the name of the sync column, which ties the second step to the environment
    // that was asked in the first.
    EXPECT_EQ(context.SyncedField, "EIVSANDBOX_SYNCED");
    EXPECT_EQ(context.Status, c.Status);
    if (!c.Allowed) continue;
    Service.CompleteVoidSales(context);
    // Two requests are the status query and the withdrawal; one is the query alone.
    EXPECT_EQ(Server.Requests().size(), c.Deletes ? 2u : 1u);
    // The mark becomes false, not NULL, and the id stays on the sale.
    EXPECT_EQ(StateOf(context.DocNo).Sandbox, false);
    EXPECT_EQ(StateOf(context.DocNo).Uuid, uuid);
  }
  // Never synced here: allowed without asking; nothing to complete.
  AddSale(20, "SL-20", "2026-12-17 01:00:00", "SST6", "u-20");
  Server.ClearRequests();
  TEIVVoidContext context;
  // With no sync mark the stored id alone does not lead to a query, and the context that comes
  // back makes the second step do nothing.
  EXPECT_TRUE(Service.CheckVoidSales(20, context));
  Service.CompleteVoidSales(context);
  EXPECT_TRUE(Server.Requests().empty());
  // A failed withdrawal stops the void before its commit.
  AddSale(21, "SL-21", "2026-12-17 01:00:00", "SST6", "u-21");
  TCheckoutFixture::Exec("UPDATE SALES SET EIVSANDBOX_SYNCED = TRUE WHERE AUTOKEY = 21");
  Server.Answer("GET", "/sb/request/invoice/u-21", {.Status = 200, .Body = R"({"status":"Pending"})"});
  Server.Answer("DELETE", "/sb/request/invoice/u-21", {.Status = 500});
  EXPECT_TRUE(Service.CheckVoidSales(21, context));
  // The exception has to reach the caller, and the sync mark checked below stays true because the
  // portal still holds the request.
  EXPECT_THROW(Service.CompleteVoidSales(context), EEIVRequestPOSAPI);
  EXPECT_EQ(StateOf("SL-21").Sandbox, true);
}

// Each environment has its own sync column, so a sale accepted by the sandbox still counts as
// unsynced for production.
TEST_F(EIVRequestService, SwitchingToProductionMakesSandboxSalesPendingAgain) {
  TCheckoutFixture::Exec("UPDATE " + TDBTable::SY_PROFILE + " SET COUNTRY = 'MY'");
  AddSale(1, "SL-1", "2026-12-17 01:00:00", "SST6", "u-1");
  TCheckoutFixture::Exec("UPDATE SALES SET EIVSANDBOX_SYNCED = TRUE");
  EXPECT_EQ(Service.GetUnsyncedCount(), 0);
  // Changing the stored token is enough: the next count already looks at the production column,
  // and the post goes to the /prod path.
  StoredToken = Token("production");
  EXPECT_EQ(Service.GetUnsyncedCount(), 1);
  Server.Answer("POST", "/prod/request/invoice", {.Status = 200, .Body = "{}"});
  Service.EnsureProcessed("SL-1");
  EXPECT_EQ(StateOf("SL-1").Production, true);
  EXPECT_EQ(Service.GetUnsyncedCount(), 0);
}
