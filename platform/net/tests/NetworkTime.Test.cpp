/*
 * Checks how the time is taken from the Date header of HTTPS answers, from parsing one header
 * value up to the application clock that starts from it. The probe fixture scripts one path for
 * each way a time server can behave, and its Options helper turns a list of paths into endpoints
 * in the order they are tried. Good answers carry one fixed instant in 1994, so a result taken
 * from the PC's clock cannot pass for it.
 */
#include "NetworkTime.h"

#include "AppClock.h"
#include "HttpClient.h"
#include "TestHttpsServer.h"

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace {

using namespace std::chrono;

const TUtcTime FixedDate = time_point_cast<microseconds>(sys_days(1994y / November / 15) + 8h + 12min + 31s);

// Header names match in any letter case, the same way in every locale.
TEST(HttpResponse, HeaderNamesIgnoreLetterCase) {
  THttpResponse response;
  response.Headers = {{"date", "Tue, 15 Nov 1994 08:12:31 GMT"}, {"Last-Modified", "x"}};
  // In Turkish the lower case of "I" is a dotless letter, so a comparison that follows the locale
  // would miss "LAST-MODIFIED".
  TScopedTurkishLocale turkish;
  for (const char* name : {"Date", "DATE", "last-modified", "LAST-MODIFIED"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(response.HasHeader(name));
    EXPECT_FALSE(response.Header(name).empty());
  }
  EXPECT_FALSE(response.HasHeader("Dates"));
}

TEST(NetworkTime, ParseHttpDate) {
  struct TCase { const char* Name; const char* In; bool Ok; };
  // Each refused date breaks one rule, such as a 31st in a month of 30 days; the older rfc850 form
  // is refused too.
  const TCase cases[] = {
      {"rfc1123", "Tue, 15 Nov 1994 08:12:31 GMT", true},
      {"empty", "", false},
      {"other zone", "Tue, 15 Nov 1994 08:12:31 UTC", false},
      {"bad month", "Tue, 15 Nox 1994 08:12:31 GMT", false},
      {"day 31 in November", "Tue, 31 Nov 1994 08:12:31 GMT", false},
      {"hour 24", "Tue, 15 Nov 1994 24:12:31 GMT", false},
      {"sign in number", "Tue, +5 Nov 1994 08:12:31 GMT", false},
      {"rfc850", "Tuesday, 15-Nov-94 08:12:31 GMT", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(ParseHttpDate(c.In).has_value(), c.Ok);
  }
  EXPECT_EQ(ParseHttpDate("Tue, 15 Nov 1994 08:12:31 GMT"), FixedDate);
}

// Time servers answering HEAD: with a good date, without one, with a malformed one, 404, never.
class NetworkTimeProbe : public ::testing::Test {
protected:
  NetworkTimeProbe() {
    const std::string date = "Tue, 15 Nov 1994 08:12:31 GMT";
    Server.Answer("HEAD", "/ok", {.Headers = {{"Date", date}}});
    Server.Answer("HEAD", "/nodate", {});
    Server.Answer("HEAD", "/baddate", {.Headers = {{"Date", "yesterday around noon"}}});
    Server.Answer("HEAD", "/missing", {.Status = 404, .Headers = {{"Date", date}}});
    Server.Answer("HEAD", "/hang", {.Hang = true});
  }

  TNetworkTimeOptions Options(std::vector<std::string> paths) {
    TNetworkTimeOptions o;
    // Drops the default endpoints, so the tests ask only the local server.
    o.Endpoints.clear();
    for (const std::string& p : paths) o.Endpoints.push_back(Server.Url(p));
    o.CaFile = Server.CaFile();
    o.ConnectTimeoutMs = 1000;
    o.ResponseTimeoutMs = 1000;
    return o;
  }
  TTestHttpsServer Server;
};

TEST_F(NetworkTimeProbe, FirstEndpointWithValidDateWins) {
  struct TCase { const char* Name; std::vector<std::string> Paths; std::optional<TUtcTime> Want; };
  // The "/missing" answer carries a valid Date as well, so it is the 404 status alone that rules
  // it out.
  const TCase cases[] = {
      {"date present", {"/ok"}, FixedDate},
      {"date missing, next answers", {"/nodate", "/ok"}, FixedDate},
      {"date malformed, next answers", {"/baddate", "/ok"}, FixedDate},
      {"status 404 counts as failed", {"/missing"}, std::nullopt},
      {"all fail", {"/nodate", "/baddate"}, std::nullopt},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(GetNetworkTime(Options(c.Paths)), c.Want);
  }
}

TEST_F(NetworkTimeProbe, HangPastTimeOutFallsOverToNextEndpoint) {
  const auto start = steady_clock::now();
  EXPECT_EQ(GetNetworkTime(Options({"/hang", "/ok"})), FixedDate);
  // The hanging endpoint is given up after its time-out, not after the server's 60 s.
  EXPECT_LT(steady_clock::now() - start, 20s);
}

TEST_F(NetworkTimeProbe, UntrustedCertificateIsRefused) {
  TNetworkTimeOptions o = Options({"/ok"});
  // Without the test CA the certificate cannot be verified, so the good date at "/ok" must not be
  // used.
  o.CaFile.clear();
  EXPECT_EQ(GetNetworkTime(o), std::nullopt);
  THttpOptions http;
  const THttpResponse r = HttpHead(Server.Url("/ok"), http);
  EXPECT_FALSE(r.Ok);
  EXPECT_FALSE(r.Error.empty());
}

TEST_F(NetworkTimeProbe, ClockFallsBackToPcTimeWhenNoEndpointAnswers) {
  const TUtcTime before = UtcNow();
  const TUtcTime base = TAppClock::FetchBase(Options({"/nodate"}));
  // FetchBase adds 100 ms to the time it found, whichever its source: the last check shows the
  // same addition on the fixed date. The PC's time is read before and after the call to bracket
  // the result.
  EXPECT_GE(base, before + 100ms);
  EXPECT_LT(base, UtcNow() + 1s);
  EXPECT_EQ(TAppClock::FetchBase(Options({"/ok"})), FixedDate + 100ms);
}

TEST(AppClock, CurrentCarriesLocalOffset) {
  // This zone is 8 hours ahead of UTC with no summer time, so the expected offset does not depend
  // on the date. tzset() makes the C library take up the new TZ.
  setenv("TZ", "Asia/Kuala_Lumpur", 1);
  tzset();
  TAppClock::SetBase(FixedDate);
  TAppClock::Advance(1500ms);
  const TDateTimeOffset now = TAppClock::Current();
  // 08:12:31 advanced by 1500 ms is 08:12:32.5; Utc stays in UTC and the zone shows only in
  // Offset.
  EXPECT_EQ(now.Utc, FixedDate + 1500ms);
  EXPECT_EQ(now.Offset, 8h);
}

}  // namespace
