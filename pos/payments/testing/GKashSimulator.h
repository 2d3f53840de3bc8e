#pragma once

#include <TestHttpsServer.h>

#include <string>

// The GKash service as the payment tests meet it: the scripted HTTPS test server running
// gkash_simulator.py, which answers 400 to any request not signed for this merchant account or
// whose members are not the service's in its order (see the script for the rules).
class TGKashSimulator : public TTestHttpsServer {
public:
  TGKashSimulator(const std::string& terminalId, const std::string& merchantId, const std::string& signatureKey)
      : TTestHttpsServer(ETestCertificate::Trusted, KASSORA_PAYMENTS_TESTING_DIR "/gkash_simulator.py") {
    Command(R"({"op":"account","terminal":")" + terminalId + R"(","merchant":")" + merchantId + R"(","key":")" +
            signatureKey + "\"}");
  }
};
