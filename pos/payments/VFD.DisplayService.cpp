/*
 * Keeps one set of display settings and turns each thing to show into lines of text that go,
 * together with those settings, to the serial worker. The settings come from registry rows laid
 * over the defaults, and saving writes them back without touching the running service. A change
 * therefore shows only after ReloadSettings, which reads the rows again and submits the welcome
 * text. The single instance sits in a function-local static that is filled on first use and can be
 * emptied and filled again.
 */
#include "VFD.DisplayService.h"

#include "VFD.SerialWorker.h"

#include <AsciiText.h>
#include <DbConnection.h>
#include <DbQuery.h>
#include <DeveloperLog.h>
#include <GeneralHelpers.h>
#include <PosRegistry.h>
#include <dmFirebird.h>

#include <charconv>
#include <exception>

namespace {

std::unique_ptr<TVFDDisplayService>& TheService() {
  static std::unique_ptr<TVFDDisplayService> service;
  return service;
}

// A whole decimal number, or `fallback`.
int IntegerOr(std::string_view text, int fallback) {
  const std::string trimmed = TrimText(text);
  int value = 0;
  const char* end = trimmed.data() + trimmed.size();
  const auto [stop, error] = std::from_chars(trimmed.data(), end, value);
  // The whole trimmed text has to be a number that fits an int: "20" gives 20, while "20x", an
  // empty value or an overflowing one gives the fallback.
  return error == std::errc() && stop == end && !trimmed.empty() ? value : fallback;
}

// COM names are kept upper-case; a device path keeps its case, since the file system minds it.
std::string StoredPort(std::string_view text) {
  const std::string port = TrimText(text);
  return port.starts_with("/") ? port : UpperAsciiText(port);
}

}  // namespace

TVFDDisplayService& TVFDDisplayService::Instance() {
  std::unique_ptr<TVFDDisplayService>& service = TheService();
  if (!service) service.reset(new TVFDDisplayService());
  return *service;
}

void TVFDDisplayService::ReleaseInstance() { TheService().reset(); }

bool TVFDDisplayService::HasInstance() { return TheService() != nullptr; }

// The worker exists before the settings are read, so a failed load still leaves a usable object
// whose display is off.
TVFDDisplayService::TVFDDisplayService() : FWorker(std::make_unique<TVFDSerialWorker>()) {
  try {
    FSettings = LoadSettings();
  } catch (const std::exception& e) {
    DeveloperLog(TLogCategory::Serial, std::string("VFD settings: ") + e.what());
  }
}

// Defined here because the header only forward-declares the worker, and unique_ptr needs the
// complete type to delete it. Deleting the worker joins its thread.
TVFDDisplayService::~TVFDDisplayService() = default;

TVFDSettings TVFDDisplayService::LoadSettings() {
  TVFDSettings settings = TVFDSettings::Defaults();
  TDbQuery q(GetConnection());
  // A key without a row keeps its default, and rows with other names under the prefix, such as
  // vfd.mode, are passed over. Nothing is validated here; a page build does that later.
  q.SetSQL("SELECT RNAME, RVALUE FROM POS_REGISTRY WHERE RNAME LIKE 'vfd.%'");
  q.Open();
  for (; !q.Eof(); q.Next()) {
    const std::string name = q.FieldByName("RNAME").AsString();
    const std::string value = q.FieldByName("RVALUE").AsString();
    if (name == "vfd.enable")
      settings.Enabled = SameTextAscii(value, "True");
    else if (name == "vfd.port")
      settings.Port = StoredPort(value);
    else if (name == "vfd.columns")
      settings.Columns = IntegerOr(value, TVFDSettings::Defaults().Columns);
    else if (name == "vfd.rows")
      settings.Rows = IntegerOr(value, TVFDSettings::Defaults().Rows);
    else if (name == "vfd.welcome")
      settings.WelcomeLine1 = value;
    else if (name == "vfd.welcome2")
      settings.WelcomeLine2 = value;
  }
  return settings;
}

void TVFDDisplayService::SaveSettings(const TVFDSettings& ASettings) {
  // Disabled settings skip the check, so the display can be switched off and stored even with no
  // port chosen.
  if (ASettings.Enabled) ASettings.Validate();
  TDbConnection& connection = GetConnection();
  // Inside a caller's transaction the commit and the rollback are left to the caller, so these
  // keys stand or fall with its other changes. The exception is passed on in both cases.
  const bool ownTransaction = !connection.InTransaction();
  if (ownTransaction) connection.StartTransaction();
  try {
    UpsertRegistryValue(connection, "vfd.port", ASettings.Port, rtText);
    UpsertRegistryValue(connection, "vfd.mode", "CD5220", rtText);
    UpsertRegistryValue(connection, "vfd.columns", std::to_string(ASettings.Columns), rtInteger);
    UpsertRegistryValue(connection, "vfd.rows", std::to_string(ASettings.Rows), rtInteger);
    UpsertRegistryValue(connection, "vfd.welcome", ASettings.WelcomeLine1, rtText);
    UpsertRegistryValue(connection, "vfd.welcome2", ASettings.WelcomeLine2, rtText);
    UpsertRegistryValue(connection, "vfd.enable", ASettings.Enabled ? "True" : "False", rtBoolean);
    if (ownTransaction) connection.Commit();
  } catch (...) {
    if (ownTransaction) connection.Rollback();
    throw;
  }
}

void TVFDDisplayService::EndTest() {
  // The check comes first because Instance() would otherwise create a service, and start its
  // thread, just to reload it.
  if (HasInstance()) Instance().ReloadSettings();
}

void TVFDDisplayService::ReloadSettings() {
  FSettings = LoadSettings();
  ShowWelcome();
}

TVFDLines TVFDDisplayService::WelcomeLines() const { return {FSettings.WelcomeLine1, FSettings.WelcomeLine2}; }

void TVFDDisplayService::ShowWelcome() { FWorker->Submit(FSettings, WelcomeLines()); }

void TVFDDisplayService::ShowItem(const std::string& ADescription, const std::string& AUOM,
                                  const std::string& ACurrency, Currency AUnitPrice) {
  // The outer trim matters when the unit is empty: " RM 5.00" becomes "RM 5.00". The description
  // goes out at full length and is cut to the row width when the page is built.
  const std::string price = TrimText(FormatVFDPriceLine(TrimText(AUOM), ACurrency, AUnitPrice, FSettings.Columns));
  FWorker->Submit(FSettings, {ADescription, price});
}

void TVFDDisplayService::ShowTotal(const std::string& ACurrency, Currency ATotal) {
  // A single line is enough: on a two-row display the page builder fills the second row with
  // blanks.
  FWorker->Submit(FSettings, {FormatVFDPriceLine("Total", ACurrency, ATotal, FSettings.Columns)});
}

void TVFDDisplayService::ShowPayment(const std::string& ACurrency, Currency APaid, Currency AChange) {
  FWorker->Submit(FSettings, {FormatVFDPriceLine("Paid", ACurrency, APaid, FSettings.Columns),
                              FormatVFDPriceLine("Change", ACurrency, AChange, FSettings.Columns)});
}

void TVFDDisplayService::ShowThankYou() {
  // The welcome lines are copied into the submission now, so the worker can restore them by itself
  // when the time is up.
  FWorker->SubmitTemporary(FSettings, {"Thank you", "Please come again"}, VFDThankYouMs, WelcomeLines());
}

void TVFDDisplayService::ShowTemporary(const TVFDLines& ALines, int ADurationMS, const TVFDLines& AFallbackLines) {
  FWorker->SubmitTemporary(FSettings, ALines, ADurationMS, AFallbackLines);
}

// Runs on the calling thread and not through the queue, which is how a port error can reach the
// caller. FSettings stays as it was, so ReloadSettings is needed afterwards to return to the
// stored setup.
void TVFDDisplayService::TestDisplay(const TVFDSettings& ASettings) { FWorker->TestDisplay(ASettings); }

std::string TVFDDisplayService::LastError() const { return FWorker->LastError(); }
