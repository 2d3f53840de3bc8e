/*
 * Builds the simulated terminals, serial lines and HTTPS services from one set of options and
 * reports on them. TImpl creates them as its members; the constructor body then registers the COM
 * names, sets the weight and gives GKash its fixed answers. Fiuu and Adaptis get functions that
 * build a reply from a request and its index. Main calls TakeNewEvents repeatedly, and counters
 * kept in TImpl hold back what was already reported.
 */
#include "DeviceSimulators.h"

#include "EInvoicePortalSim.h"
#include "MetadataServiceSim.h"

#include <AdaptisProtocol.h>
#include <AdaptisTerminalSimulator.h>
#include <FakeBackOffice.h>
#include <FiuuTerminalSimulator.h>
#include <GKashSimulator.h>
#include <PoleDisplaySink.h>
#include <ScaleFrameSource.h>

#include <nlohmann/json.hpp>

#include <map>

using namespace std::string_literals;

namespace {

std::string Com(int number) { return "COM" + std::to_string(number); }

// Approves sales and voids under a running number, answers the rest with an empty approval.
std::string FiuuAnswer(const TFiuuSimRequest& request, int index) {
  // An invalid request gets the Nak alone, with no reply frame after it.
  if (!request.Valid) return TFiuuTerminalSimulator::Nak();
  TFiuuFields fields{{"02", "APPROVED"}};
  if (const std::string id = request.Field("66"); !id.empty()) fields.emplace_back("66", id);
  // Index 3 gives "100003"; the offset keeps the number at six digits from the first request on.
  if (request.Code == "20") fields.emplace_back("65", std::to_string(100000 + index));
  return TFiuuTerminalSimulator::Ack() + TFiuuTerminalSimulator::Reply(request.Code, "00", fields);
}

std::string AdaptisAnswer(const adaptis_sim::TRequest& request, int index) {
  adaptis_sim::TTlvs tlvs;
  if (const std::string invoice = request.Tag(adaptis::TagECRInvoiceNo); !invoice.empty())
    tlvs.emplace_back(adaptis::TagECRInvoiceNo, invoice);
  // The s suffix keeps the two zero bytes, which a plain literal would lose as its terminator. The
  // mask holds the last byte within 0 to 127, so index 128 starts again at 0.
  tlvs.emplace_back(adaptis::TagTerminalInvoiceNo, "\x00\x00"s + static_cast<char>(index & 0x7F));
  tlvs.emplace_back(adaptis::TagTransactionReferenceNo, "SIM-" + std::to_string(index + 1));
  // The reply repeats the request's command and sequence, so it belongs to that request, and
  // follows directly after the Ack.
  return adaptis_sim::Ack + adaptis_sim::Reply(request.Command, 0x00, tlvs, request.Sequence);
}

TTestHttpAnswer Json(const std::string& body) {
  return {.Status = 200, .Headers = {{"Content-Type", "application/json"}}, .Body = body};
}

// Used for both the portal and the metadata service, so the token a terminal receives on pairing
// is the one the portal was set up with.
std::string PortalToken(const TDeviceSimOptions& options) {
  return options.Token.empty() ? SandboxAccessToken("DEVICE-SIM") : options.Token;
}

}  // namespace

// Members are built in the order declared below, whatever the initialiser list says. Each TPtyPair
// must therefore stand before the simulator that takes its MasterFd, and destruction in reverse
// order stops that simulator before its line closes. When one constructor throws, the members
// built before it are destroyed again.
struct TDeviceSimulators::TImpl {
  explicit TImpl(const TDeviceSimOptions& o)
      : Options(o),
        Fiuu(FiuuAnswer),
        Adaptis(AdaptisAnswer),
        Scale(ScaleLine.MasterFd()),
        Pole(PoleLine.MasterFd()),
        GKash(o.GKashTerminal, o.GKashMerchant, o.GKashKey),
        Portal(PortalToken(o), DeviceSimReceivedFolder(o.DataFolder)),
        BackOffice(o.BackOfficeAccessKey, o.BackOfficeSecretKey),
        Metadata({.PackageFile = o.PackageFile, .Pin = o.Pin, .Token = PortalToken(o), .Hash = o.TerminalHash}) {}

  TDeviceSimOptions Options;
  TFiuuTerminalSimulator Fiuu;
  TAdaptisTerminalSimulator Adaptis;
  TPtyPair ScaleLine;
  TScaleFrameSource Scale;
  TPtyPair PoleLine;
  TPoleDisplaySink Pole;
  TGKashSimulator GKash;
  TEInvoicePortalSim Portal;
  TFakeBackOffice BackOffice;
  TMetadataServiceSim Metadata;
  std::size_t PolePagesShown = 0;
  std::map<std::string, std::size_t> DocumentsShown;  // per back-office document kind
};

// F is complete before the body runs, so an exception from a registration below still destroys
// TImpl and stops what was started.
TDeviceSimulators::TDeviceSimulators(const TDeviceSimOptions& options) : F(std::make_unique<TImpl>(options)) {
  // The COM names go into the machine settings file and come out again when the lines close.
  F->Fiuu.RegisterAs(FiuuCom());
  F->Adaptis.RegisterAs(AdaptisCom());
  F->ScaleLine.RegisterAs(ScaleCom());
  F->PoleLine.RegisterAs(PoleCom());
  F->Scale.SetWeight(options.Weight);

  for (const char* path : {"/apim/merchant/RemotePay", "/apim/merchant/RemoteCancel", "/api/payment/refund"})
    F->GKash.Answer("POST", path, Json(R"({"message":"Request successful"})"));
  // A fixed answer, not computed from an earlier RemotePay: it reports the payment as transferred
  // under POID "PO-SIM".
  F->GKash.Answer("POST", "/api/payment/query",
                  Json(R"({"status":"88 - Transferred","description":"Paid","POID":"PO-SIM"})"));
}

// Defaulted here because unique_ptr can only delete TImpl where the type is complete, and the
// header merely declares it.
TDeviceSimulators::~TDeviceSimulators() = default;

// The four lines take consecutive numbers: FirstCom 41 gives COM41 to COM44. Registration,
// settings and listing all use these getters and so agree.
std::string TDeviceSimulators::FiuuCom() const { return Com(F->Options.FirstCom); }
std::string TDeviceSimulators::AdaptisCom() const { return Com(F->Options.FirstCom + 1); }
std::string TDeviceSimulators::ScaleCom() const { return Com(F->Options.FirstCom + 2); }
std::string TDeviceSimulators::PoleCom() const { return Com(F->Options.FirstCom + 3); }
std::string TDeviceSimulators::GKashUrl() const { return F->GKash.Url(""); }
std::string TDeviceSimulators::PortalUrl(const std::string& path) const { return F->Portal.Url(path); }
std::string TDeviceSimulators::BackOfficeHost() const { return F->BackOffice.Host(); }
std::string TDeviceSimulators::MetadataUrl() const { return F->Metadata.EndpointUrl(); }

// WriteDeviceSimSettings bundles these files for the program. A further HTTPS simulator has to be
// added here, or the bundle will lack its CA.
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
      "E-invoice portal  " + PortalUrl("/sandbox") + " and " + PortalUrl("/production") + ", receipts kept in " +
          DeviceSimReceivedFolder(o.DataFolder),
      "Back office       https://" + BackOfficeHost() + " access key " + o.BackOfficeAccessKey,
      "Metadata service  " + MetadataUrl() +
          (o.PackageFile.empty() ? " (no package given)" : " serving " + o.PackageFile + " for PIN " + o.Pin),
  };
}

std::vector<std::string> TDeviceSimulators::TakeNewEvents() {
  std::vector<std::string> lines;
  const std::vector<TPoleDisplaySink::TPage> pages = F->Pole.Pages();
  for (; F->PolePagesShown < pages.size(); ++F->PolePagesShown) {
    std::string line;
    // The separator depends on whether the line is still empty: rows "TOTAL" and "12.50" give
    // "TOTAL | 12.50", while leading empty rows add nothing.
    for (const std::string& row : pages[F->PolePagesShown].Rows) line += (line.empty() ? "" : " | ") + row;
    lines.push_back("Pole display: " + line);
  }
  for (const std::string& event : F->Portal.TakeNewEvents()) lines.push_back("E-invoice portal: " + event);
  // The fake back office stores a document only once its signature checked out.
  for (const char* kind : {"salesinvoice", "customerpayment"}) {
    const std::vector<std::string> documents = F->BackOffice.Documents(kind);
    // The reference points into the map, where a new kind starts at 0, so counting up here also
    // stores the progress for the next call.
    for (std::size_t& shown = F->DocumentsShown[kind]; shown < documents.size(); ++shown) {
      // With exceptions off, unreadable JSON yields a value that is not an object. The event is
      // then still reported, with an empty number.
      const nlohmann::json document = nlohmann::json::parse(documents[shown], nullptr, false);
      const std::string docNo = document.is_object() ? document.value("docno", "") : "";
      lines.push_back(std::string("Back office: ") + kind + " " + docNo + " stored, signature checked");
    }
  }
  return lines;
}
