/*
 * Tests the errors and JSON body of content requests, the table that maps paths to content
 * handlers, and the HTML shown when a request ends in an exception. The handler tests work on one
 * shared instance, so their fixture empties it after each test. The renderer test also changes
 * shared settings, the site origin and the base-path callback, and clears them at its end.
 */
#include "Common.IW.h"
#include "Content.Error.IW.h"
#include "Content.Handlers.IW.h"
#include "ExceptionRenderer.IW.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

class TNamedHandler : public TContentBase {
public:
  void Execute(const TWebRequest&, TWebReply& reply) override { reply.Body = "handled"; }
};

class THandlersTest : public testing::Test {
protected:
  // Takes a copy of the list first, so that the table is not changed while it is being walked.
  void TearDown() override {
    TThreadSafeHandlers::TList all;
    TThreadSafeHandlers::Instance().GetList(all);
    for (const auto& [path, handler] : all) TThreadSafeHandlers::Instance().Delete(path);
  }
  TThreadSafeHandlers& Handlers = TThreadSafeHandlers::Instance();
};

}  // namespace

TEST(ContentError, StatusChallengeAndJsonBody) {
  const EContent notFound(404, "Not found");
  EXPECT_EQ(notFound.HttpStatus(), 404);
  const EContentUnauthorized unauthorized("AWS4-HMAC-SHA256", "Invalid signature");
  EXPECT_EQ(unauthorized.HttpStatus(), 401);
  EXPECT_EQ(unauthorized.WWWAuthenticate(), "AWS4-HMAC-SHA256");

  EXPECT_EQ(TJsonResponseError("Not found").ToString(), R"({"error":{"message":"Not found"}})");
  // Holds a quote, a backslash, a line break and a closing tag. Parsing the body back proves the
  // text survives without fixing which escapes are used.
  const std::string tricky = "say \"hi\"\\\n</script>";
  const std::string body = TJsonResponseError(tricky);
  EXPECT_EQ(nlohmann::json::parse(body)["error"]["message"], tricky);
}

TEST_F(THandlersTest, AddKeepsTheFirstHandlerOfAPathInAnyLetterCase) {
  auto first = std::make_shared<TNamedHandler>();
  auto second = std::make_shared<TNamedHandler>();
  EXPECT_TRUE(Handlers.Add("/api/user", first));
  EXPECT_FALSE(Handlers.Add("/API/User", second));
  EXPECT_EQ(Handlers.Find("/Api/USER"), first);
  EXPECT_EQ(second.use_count(), 1);  // still only the caller's
}

TEST_F(THandlersTest, ReplaceSwapsOnlyADifferentHandler) {
  auto first = std::make_shared<TNamedHandler>();
  auto second = std::make_shared<TNamedHandler>();
  int called = 0;
  // Receives the handler that is about to go, not its successor, and counts its calls so that the
  // refused replacements can be shown to skip it.
  auto before = [&](const TThreadSafeHandlers::THandler& old) {
    ++called;
    EXPECT_EQ(old, first);
  };
  // An unknown path is not added. Had the second handler been stored here, the next Add would be
  // refused and the checks after it would fail.
  EXPECT_FALSE(Handlers.Replace("/x", second, before));
  Handlers.Add("/x", first);
  // Putting the same handler in again is no replacement, so the result is false and the callback
  // stays silent.
  EXPECT_FALSE(Handlers.Replace("/x", first, before));
  EXPECT_EQ(called, 0);
  EXPECT_TRUE(Handlers.Replace("/x", second, before));
  EXPECT_EQ(called, 1);
  EXPECT_EQ(Handlers.Find("/x"), second);
}

TEST_F(THandlersTest, AHandlerInUseOutlivesItsDeletion) {
  Handlers.Add("/export", std::make_shared<TNamedHandler>());
  // This pointer shares ownership, so the handler can still run after the table has dropped its
  // own reference.
  TThreadSafeHandlers::THandler inUse = Handlers.Find("/export");
  Handlers.Delete("/export");
  // Deleting a path that is already gone must pass quietly.
  Handlers.Delete("/export");
  EXPECT_EQ(Handlers.Find("/export"), nullptr);
  TWebReply reply;
  inUse->Execute(TWebRequest{}, reply);
  EXPECT_EQ(reply.Body, "handled");
}

TEST_F(THandlersTest, HelperDeleteChecksPathAndDocument) {
  // A null Error means the call succeeds, and Deleted then names the key that must vanish. A null
  // Deleted means the table stays as it was.
  struct TCase { const char* Name; const char* Path; const char* Document; const char* Error; const char* Deleted; };
  const TCase Cases[] = {
      {"root and document", "/", "api", nullptr, "/api"},
      {"folder and document", "/api/", "v1", nullptr, "/api/v1"},
      {"document alone", "", "x", nullptr, "x"},
      {"both empty", "", "", "Path and Document cannot both be empty.", nullptr},
      {"no trailing slash", "/api", "v1", "Path must end with /", nullptr},
      {"no leading slash", "api/", "v1", "Path must start with /", nullptr},
  };
  for (const TCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    // Runs for each case, which puts back the key the previous one deleted; keys still present are
    // simply refused. The last two are what plain joining would give for the bad paths: "/api" and
    // "v1" make "/apiv1", "api/" and "v1" make "api/v1". A missing check would therefore delete a
    // real entry and show up in the count.
    for (const char* key : {"/api", "/api/v1", "x", "/apiv1", "api/v1"}) Handlers.Add(key, std::make_shared<TNamedHandler>());
    TThreadSafeHandlers::TList before, after;
    Handlers.GetList(before);
    if (c.Error) {
      try {
        THandlersHelper::Delete(c.Path, c.Document);
        ADD_FAILURE() << "no error";
      } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), c.Error);
      }
    } else {
      THandlersHelper::Delete(c.Path, c.Document);
    }
    Handlers.GetList(after);
    // Comparing sizes also catches a call that removes more than the expected key.
    EXPECT_EQ(after.size(), before.size() - (c.Deleted ? 1 : 0));
    if (c.Deleted) {
      EXPECT_EQ(Handlers.Find(c.Deleted), nullptr);
    }
  }
}

TEST(ExceptionRenderer, ExpiredSessionGoesToTheConfiguredSiteNeverToTheHostHeader) {
  TWebRequest request;
  // Names a foreign site and tries to close the script element; the exact comparisons below leave
  // no room for either in the page.
  request.Headers["Host"] = "evil.example:8080\"</script>";
  const std::string page = "<!DOCTYPE html><html><head><script type=\"text/javascript\">setTimeout(() => { "
                           "window.location=%s; }, 1)</script></head><body></body></html>";
  // Puts the quoted target in place of the two characters "%s" and gives back the whole expected
  // page.
  auto expect = [&](const std::string& target) {
    std::string want = page;
    want.replace(want.find("%s"), 2, target);
    return want;
  };

  // With neither a base path nor an origin the target is just "/".
  BasePathWithoutTrailingSlash = nullptr;
  TIWExceptionRendererEx::SetSiteOrigin("");
  EXPECT_EQ(TIWExceptionRendererEx::RenderHTML(EInvalidSession("expired"), request), expect("\"/\""));

  BasePathWithoutTrailingSlash = [] { return std::string("/backoffice"); };
  EXPECT_EQ(TIWExceptionRendererEx::RenderHTML(EInvalidSession("expired"), request), expect("\"/backoffice/\""));

  // The origin ends in a slash and the base path starts with one, yet a single slash joins them.
  // The request is marked as not HTTPS, and the configured scheme still stands.
  TIWExceptionRendererEx::SetSiteOrigin("https://pos.example.com/");
  request.IsHttps = false;
  EXPECT_EQ(TIWExceptionRendererEx::RenderHTML(EInvalidSession("expired"), request),
            expect("\"https://pos.example.com/backoffice/\""));

  // Even the configured origin is escaped as script text, so a quote or tag in it cannot end the
  // string or the element.
  TIWExceptionRendererEx::SetSiteOrigin("https://x.example/\"</script>");
  EXPECT_NE(TIWExceptionRendererEx::RenderHTML(EInvalidSession("expired"), request).find("\\\"\\u003C/script\\u003E"),
            std::string::npos);

  // Other exceptions show their message as escaped HTML and do not redirect.
  const std::string other = TIWExceptionRendererEx::RenderHTML(std::runtime_error("<b>bad</b>"), request);
  EXPECT_NE(other.find("&lt;b&gt;bad&lt;/b&gt;"), std::string::npos);
  EXPECT_EQ(other.find("window.location"), std::string::npos);

  TIWExceptionRendererEx::SetSiteOrigin("");
  BasePathWithoutTrailingSlash = nullptr;
}
