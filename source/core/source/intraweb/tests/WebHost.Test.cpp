/*
 * Runs a real web host and talks to it with curl, so routing, compression, sessions and error
 * replies are tested over HTTP. The fixture registers the main page and an /api/ handler before
 * the host starts, and tests look for fragments in curl's output. Library tests compare what is
 * served or loaded with the installed npm packages and are skipped when those are missing. The
 * session test needs a page request first, because its callback depends on the cookie and token
 * that request returns.
 */
#include "ClientLibraries.IW.h"
#include "Content.Error.IW.h"
#include "Content.Handlers.IW.h"
#include "Form.Controller.IW.h"
#include "Form.Factory.IW.h"
#include "Lib.IW.h"

#include <TestSupport.h>
#include <WebStdControls.h>
#include <WebTestHost.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <regex>

namespace {

// Returns standard output and ignores the exit status; if the pipe cannot be opened the result is
// empty.
std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  std::array<char, 65536> buffer{};
  std::size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
  pclose(pipe);
  return out;
}

std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The page every session opens; its button records which page list the callback ran under.
class TMainPage : public TIWAppForm {
public:
  explicit TMainPage(TWebComponent* owner) : TIWAppForm(owner) {
    // The name "BTN" is part of the callback address used in the session test.
    auto& button = Make<TIWButton>(*this, "BTN");
    button.OnAsyncClick = [this](TIWCustomControl&, const TIWParams&) {
      TIWFormController* controller = CurrentFormController();
      // Answers "found" when the controller current during the callback lists this very page
      // object, and "lost" when there is no controller or it knows another page.
      CallbackResponse = controller && controller->FindForm("Main.IW") == this ? "found" : "lost";
    };
  }
};

class TDenied : public TContentBase {
public:
  void Execute(const TWebRequest&, TWebReply&) override {
    // The quotes in the message test the escaping in the JSON body.
    throw EContentUnauthorized("AWS4-HMAC-SHA256", "Say \"who\"");
  }
};

class WebHostTest : public ::testing::Test {
protected:
  void SetUp() override {
    TIWFormFactory::Register({"Main.IW"}, {IWAppFormClassOf<TMainPage>()});
    TThreadSafeHandlers::Instance().Add("/api/", std::make_shared<TDenied>());
    // Started last, so that the main page and the handler are registered before a request can
    // arrive.
    Host.Start();
  }
  void TearDown() override {
    TThreadSafeHandlers::Instance().Delete("/api/");
    TIWFormFactory::UnRegister({"Main.IW"});
  }
  // The arguments pass through a shell, so callers must quote spaces, dollar signs and percent
  // patterns themselves.
  std::string Curl(const std::string& args) { return RunCommand("curl -s " + args + " 2>/dev/null"); }

  TWebTestHost Host{{.MainFormId = "Main.IW"}};
};

}  // namespace

TEST_F(WebHostTest, ClientLibrariesComeCompressedAndEqualToTheirPackageFiles) {
  const std::filesystem::path modules = std::filesystem::path(KASSORA_SOURCE_DIR) / "node_modules";
  if (!std::filesystem::exists(modules / "jquery")) GTEST_SKIP() << "npm packages not installed (scripts/setup-deps)";
  for (const auto& [name, file] : std::vector<std::pair<std::string, std::string>>{
           {"js/jquery.min.js", "jquery/dist/jquery.min.js"},
           {"js/datatables.sum.js", "datatables.net-plugins/api/sum().min.js"},
           {"webfonts/fa-solid-900.woff2", "@fortawesome/fontawesome-free/webfonts/fa-solid-900.woff2"}}) {
    SCOPED_TRACE(name);
    // With --compressed curl asks for an encoded reply and unpacks it, so the comparison is with
    // the plain package file.
    EXPECT_EQ(Curl("--compressed " + Host.Origin() + "/1.0.0/" + name), ReadFile(modules / file));
  }
  // Prints the headers and drops the body, to see the encoding that the comparison above hides.
  EXPECT_NE(Curl("-D - -o /dev/null -H 'Accept-Encoding: gzip' " + Host.Origin() + "/1.0.0/js/jquery.min.js")
                .find("Content-Encoding: gzip"),
            std::string::npos);
  // The same climb written plainly, with lower-case escapes and with upper-case escapes; a check
  // made before decoding would miss the last two.
  for (const char* path : {"/1.0.0/../package.json", "/1.0.0/%2e%2e/package.json", "/1.0.0/js/%2E%2E/%2E%2E/package.json"}) {
    SCOPED_TRACE(path);
    // Without --path-as-is curl would resolve the ".." itself and the host would never see it.
    EXPECT_EQ(Curl("--path-as-is -o /dev/null -w '%{http_code}' '" + Host.Origin() + path + "'"), "404");
  }
}

TEST_F(WebHostTest, EverySessionOpensTheMainPageUnderItsOwnPageList) {
  // The option "-c -" prints the cookie jar after the page, so one output holds both the token and
  // the session id.
  const std::string page = Curl("-c - " + Host.Origin() + "/");
  std::smatch token, cookie;
  ASSERT_TRUE(std::regex_search(page, token, std::regex("kassora-token\" content=\"([0-9a-f]+)")));
  ASSERT_TRUE(std::regex_search(page, cookie, std::regex("KSESSIONID\\s+([0-9a-f]{32})")));
  // Token and cookie come from the same reply and belong together. The empty -d makes this a POST,
  // and the escaped dollar sign reaches the shell as \$, so it is not expanded.
  const std::string answer = Curl("-d '' -b KSESSIONID=" + cookie[1].str() + " -H 'X-Kassora-Token: " + token[1].str() +
                                  "' " + Host.Origin() + "/\\$/callback?callback=BTN.DoOnAsyncClick");
  EXPECT_NE(answer.find("\"response\":\"found\""), std::string::npos) << answer;
}

TEST_F(WebHostTest, ContentErrorsAnswerTheirStatusChallengeAndJsonBody) {
  // Registered under "/api/", the handler also answers for paths below it.
  const std::string reply = Curl("-i " + Host.Origin() + "/api/users");
  EXPECT_NE(reply.find("HTTP/1.1 401"), std::string::npos) << reply;
  EXPECT_NE(reply.find("WWW-Authenticate: AWS4-HMAC-SHA256"), std::string::npos);
  EXPECT_NE(reply.find("{\"error\":{\"message\":\"Say \\\"who\\\"\"}}"), std::string::npos);
}

TEST(ClientLibraries, EveryFileThePagesNameComesFromAnInstalledPackage) {
  const std::filesystem::path modules = std::filesystem::path(KASSORA_SOURCE_DIR) / "node_modules";
  if (!std::filesystem::exists(modules / "jquery")) GTEST_SKIP() << "npm packages not installed (scripts/setup-deps)";
  // Each attribute names the files its library needs; the loop below asks the loader for them one
  // by one.
  const TLibAttributes attributes = {&Lib<Lib_jQuery>(),      &Lib<Lib_DataTables>(), &Lib<Lib_Bootstrap>(),
                                     &Lib<Lib_Unicons>(),     &Lib<Lib_FontAwesome>(), &Lib<Lib_MaterialSymbols>(),
                                     &Lib<Lib_SweetAlert2>(), &Lib<Lib_ApexCharts>(), &Lib<Lib_Html5QRCode>(),
                                     &Lib<Lib_EasyQRCode>()};
  const TLoadResourceEvent load = ClientLibraryLoader(modules);
  for (const LibAttribute* attribute : attributes)
    for (const std::string& file : attribute->Value()) {
      SCOPED_TRACE(file);
      EXPECT_TRUE(load(file).has_value());
    }
  // What the style sheets load beside them.
  for (const char* file : {"fonts/line/unicons-0.woff2", "webfonts/fa-solid-900.woff2", "css/material-symbols-outlined.woff2"}) {
    SCOPED_TRACE(file);
    EXPECT_TRUE(load(file).has_value());
  }
  // The name begins in a known folder but climbs out of it, so it must not be found.
  EXPECT_FALSE(load("fonts/line/../../../package.json").has_value());
  EXPECT_FALSE(load("js/dataTables.editor.min.js").has_value()) << "the licensed Editor is not among the packages";
}
