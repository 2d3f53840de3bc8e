// Requests signed by two independent signers (npm @smithy/signature-v4 and botocore) against the
// check on a loopback web server, through a content handler.
#include "AWSv4Auth.IW.h"
#include "Content.Error.IW.h"
#include "Content.Handlers.IW.h"

#include <WebTestHost.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>

namespace {

constexpr const char* Secret = "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY";

// Answers with the user Authorize returns. A refusal leaves as an exception, which the
// ContentError callback set by UseWebCore turns into the status and challenge the scripts see.
class TSignedEcho : public TContentBase {
public:
  void Execute(const TWebRequest& request, TWebReply& reply) override {
    reply.Body = TIWAWSv4AuthHandler::Authorize(request);
    reply.ContentType = "text/plain";
  }
};

// Error output is merged in, so a script that fails to run shows its message in the comparison.
// The exit code is ignored, and a pipe that cannot be opened gives an empty text.
std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return out;
  std::array<char, 4096> buffer{};
  std::size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
  pclose(pipe);
  return out;
}

class AWSv4SignersTest : public testing::Test {
protected:
  void SetUp() override {
    TThreadSafeHandlers::Instance().Add("/signed/", std::make_shared<TSignedEcho>());
    // Must precede SetAPIHost: the port is part of the signed host and is -1 until the server
    // runs.
    Host.Start();
    TIWAWSv4AuthHandler::SetAPIHost("127.0.0.1:" + std::to_string(Host.Port()));
    TIWAWSv4AuthHandler::SetAWSv4SecretKeyProvider([](const std::string& user) {
      if (user != "alice") throw EContent(401, "unknown");
      return std::string(Secret);
    });
  }
  void TearDown() override {
    TIWAWSv4AuthHandler::SetAWSv4SecretKeyProvider({});
    TIWAWSv4AuthHandler::SetAPIHost({});
    TThreadSafeHandlers::Instance().Delete("/signed/");
  }

  std::string Arguments() const { return " " + Host.Origin() + " AKID/alice '" + Secret + "'"; }
  static std::filesystem::path Scripts() { return std::filesystem::path(KASSORA_SOURCE_DIR) / "source/core/source/intraweb/tests/signers"; }

  // The inner braces are default settings, so no main page is named; these tests need only the
  // content handler.
  TWebTestHost Host{{}};
};

// Signed requests pass; a body, host or date changed after signing is refused with the challenge.
const std::string Expected =
    "get-query-header 200 -\n"
    "post-json-header 200 -\n"
    "put-json-header 200 -\n"
    "get-query-presigned 200 -\n"
    "post-json-presigned 200 -\n"
    "changed-body 401 AWS4-HMAC-SHA256\n"
    "other-host 401 AWS4-HMAC-SHA256\n"
    "changed-date 401 AWS4-HMAC-SHA256\n";

}  // namespace

// The whole output is compared, so the order of the script's lines matters as well.
TEST_F(AWSv4SignersTest, SmithySignatureV4) {
  EXPECT_EQ(RunCommand("node " + (Scripts() / "smithy-signer.mjs").string() + Arguments()), Expected);
}

// The interpreter is named by its full path, so botocore must be installed for that one.
TEST_F(AWSv4SignersTest, Botocore) {
  EXPECT_EQ(RunCommand("/usr/bin/python3 " + (Scripts() / "botocore-signer.py").string() + Arguments()), Expected);
}
