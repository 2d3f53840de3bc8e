/*
 * Drives the fake server by sending it one JSON command per operation, with an "op" that names
 * what to do, and parses the JSON reply where a result is needed.
 */
#include "FakeBackOffice.h"

#include <nlohmann/json.hpp>

TFakeBackOffice::TFakeBackOffice(const std::string& accessKey, const std::string& secretKey, const std::string& region,
                                 const std::string& service)
    : FServer(ETestCertificate::Trusted, KASSORA_POSTING_TESTING_DIR "/fake_back_office.py") {
  // FServer is built before this body runs, so the command has a server to go to; send it before
  // any request signed with these keys.
  FServer.Command(nlohmann::json{{"op", "credentials"}, {"access_key", accessKey}, {"secret_key", secretKey},
                                 {"region", region}, {"service", service}}.dump());
}

void TFakeBackOffice::Fault(const std::string& method, const std::string& path, int call, int status,
                            const std::string& body, int hangSeconds) {
  FServer.Command(nlohmann::json{{"op", "fault"}, {"method", method}, {"path", path}, {"call", call},
                                 {"answer", {{"status", status}, {"body", body}, {"hang", hangSeconds}}}}.dump());
}

std::vector<std::string> TFakeBackOffice::Documents(const std::string& kind) {
  return nlohmann::json::parse(FServer.Command(nlohmann::json{{"op", "documents"}, {"kind", kind}}.dump()))
      .at("documents")
      .get<std::vector<std::string>>();
}
