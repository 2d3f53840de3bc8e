/*
 * Drives the Python portal server through JSON commands: the constructor sends the token and
 * receipt folder, and TakeNewEvents asks for the events as lines.
 */
#include "EInvoicePortalSim.h"

#include <nlohmann/json.hpp>

TEInvoicePortalSim::TEInvoicePortalSim(const std::string& token, const std::string& folder)
    : FServer(ETestCertificate::Trusted, KASSORA_DEVICE_SIM_DIR "/einvoice_portal_sim.py") {
  FServer.Command(nlohmann::json{{"op", "setup"}, {"token", token}, {"folder", folder}}.dump());
}

std::vector<std::string> TEInvoicePortalSim::TakeNewEvents() {
  return nlohmann::json::parse(FServer.Command(R"({"op": "events"})")).at("events").get<std::vector<std::string>>();
}
