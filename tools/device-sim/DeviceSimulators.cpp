#include "DeviceSimulators.h"

#include "MetadataServiceSim.h"

#include <AdaptisProtocol.h>
#include <AdaptisTerminalSimulator.h>
#include <FakeBackOffice.h>
#include <FiuuTerminalSimulator.h>
#include <GKashSimulator.h>
#include <PoleDisplaySink.h>
#include <ScaleFrameSource.h>
#include <TestHttpsServer.h>

using namespace std::string_literals;

namespace {

std::string Com(int number) { return "COM" + std::to_string(number); }

// Approves sales and voids under a running number, answers the rest with an empty approval.
std::string FiuuAnswer(const TFiuuSimRequest& request, int index) {
  if (!request.Valid) return TFiuuTerminalSimulator::Nak();
  TFiuuFields fields{{"02", "APPROVED"}};
  if (const std::string id = request.Field("66"); !id.empty()) fields.emplace_back("66", id);
  if (request.Code == "20") fields.emplace_back("65", std::to_string(100000 + index));
  return TFiuuTerminalSimulator::Ack() + TFiuuTerminalSimulator::Reply(request.Code, "00", fields);
}

std::string AdaptisAnswer(const adaptis_sim::TRequest& request, int index) {
  adaptis_sim::TTlvs tlvs;
  if (const std::string invoice = request.Tag(adaptis::TagECRInvoiceNo); !invoice.empty())
    tlvs.emplace_back(adaptis::TagECRInvoiceNo, invoice);
  tlvs.emplace_back(adaptis::TagTerminalInvoiceNo, "\x00\x00"s + static_cast<char>(index & 0x7F));
  tlvs.emplace_back(adaptis::TagTransactionReferenceNo, "SIM-" + std::to_string(index + 1));
  return adaptis_sim::Ack + adaptis_sim::Reply(request.Command, 0x00, tlvs, request.Sequence);
}

TTestHttpAnswer Json(const std::string& body) {
  return {.Status = 200, .Headers = {{"Content-Type", "application/json"}}, .Body = body};
}

}  // namespace

struct TDeviceSimulators::TImpl {
  explicit TImpl(const TDeviceSimOptions& o)
      : Options(o),
        Fiuu(FiuuAnswer),
        Adaptis(AdaptisAnswer),
        Scale(ScaleLine.MasterFd()),
        Pole(PoleLine.MasterFd()),
        GKash(o.GKashTerminal, o.GKashMerchant, o.GKashKey),
        BackOffice(o.BackOfficeAccessKey, o.BackOfficeSecretKey),
        Metadata({.PackageFile = o.PackageFile, .Pin = o.Pin, .Token = o.Token, .Hash = o.TerminalHash}) {}

  TDeviceSimOptions Options;
  TFiuuTerminalSimulator Fiuu;
  TAdaptisTerminalSimulator Adaptis;
  TPtyPair ScaleLine;
  TScaleFrameSource Scale;
  TPtyPair PoleLine;
  TPoleDisplaySink Pole;
  TGKashSimulator GKash;
  TTestHttpsServer Portal;
  TFakeBackOffice BackOffice;
  TMetadataServiceSim Metadata;
  std::size_t PolePagesShown = 0;
};

TDeviceSimulators::TDeviceSimulators(const TDeviceSimOptions& options) : F(std::make_unique<TImpl>(options)) {
  // The COM names go into the machine settings file and come out again when the lines close.
  F->Fiuu.RegisterAs(FiuuCom());
  F->Adaptis.RegisterAs(AdaptisCom());
  F->ScaleLine.RegisterAs(ScaleCom());
  F->PoleLine.RegisterAs(PoleCom());
  F->Scale.SetWeight(options.Weight);

  for (const char* path : {"/apim/merchant/RemotePay", "/apim/merchant/RemoteCancel", "/api/payment/refund"})
    F->GKash.Answer("POST", path, Json(R"({"message":"Request successful"})"));
  F->GKash.Answer("POST", "/api/payment/query",
                  Json(R"({"status":"88 - Transferred","description":"Paid","POID":"PO-SIM"})"));

  for (const char* root : {"/sandbox", "/production"})
    F->Portal.Answer("POST", std::string(root) + "/request/invoice", Json(R"({"requestId":"device-sim"})"));
}

TDeviceSimulators::~TDeviceSimulators() = default;

std::string TDeviceSimulators::FiuuCom() const { return Com(F->Options.FirstCom); }
std::string TDeviceSimulators::AdaptisCom() const { return Com(F->Options.FirstCom + 1); }
std::string TDeviceSimulators::ScaleCom() const { return Com(F->Options.FirstCom + 2); }
std::string TDeviceSimulators::PoleCom() const { return Com(F->Options.FirstCom + 3); }
std::string TDeviceSimulators::GKashUrl() const { return F->GKash.Url(""); }
std::string TDeviceSimulators::PortalUrl(const std::string& path) const { return F->Portal.Url(path); }
std::string TDeviceSimulators::BackOfficeHost() const { return F->BackOffice.Host(); }
std::string TDeviceSimulators::MetadataUrl() const { return F->Metadata.EndpointUrl(); }

std::vector<std::string> TDeviceSimulators::CaFiles() const {
  return {F->GKash.CaFile(), F->Portal.CaFile(), F->BackOffice.CaFile(), F->Metadata.CaFile()};
}

std::vector<std::string> TDeviceSimulators::Listing() const {
  const TDeviceSimOptions& o = F->Options;
  return {
      "Fiuu terminal     " + FiuuCom() + " (" + F->Fiuu.Port() + ")",
      "Adaptis terminal  " + AdaptisCom() + " (" + F->Adaptis.Port() + ")",
      "Scale             " + ScaleCom() + " (" + F->ScaleLine.SlavePath() + "), sending " + o.Weight + " kg",
      "Pole display      " + PoleCom() + " (" + F->PoleLine.SlavePath() + ")",
      "GKash             " + GKashUrl() + " terminal " + o.GKashTerminal + ", merchant " + o.GKashMerchant,
      "E-invoice portal  " + PortalUrl("/sandbox") + " and " + PortalUrl("/production"),
      "Back office       https://" + BackOfficeHost() + " access key " + o.BackOfficeAccessKey,
      "Metadata service  " + MetadataUrl() +
          (o.PackageFile.empty() ? " (no package given)" : " serving " + o.PackageFile + " for PIN " + o.Pin),
  };
}

std::vector<std::string> TDeviceSimulators::TakeNewPolePages() {
  const std::vector<TPoleDisplaySink::TPage> pages = F->Pole.Pages();
  std::vector<std::string> lines;
  for (; F->PolePagesShown < pages.size(); ++F->PolePagesShown) {
    std::string line;
    for (const std::string& row : pages[F->PolePagesShown].Rows) line += (line.empty() ? "" : " | ") + row;
    lines.push_back(line);
  }
  return lines;
}
