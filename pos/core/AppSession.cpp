/*
 * Fills the static session state that the rest of the program reads: user, counter, settings,
 * terminal, tax and currency. StartSession finds the open counter and then runs RefreshData, whose
 * loaders query the database one after another. Settings come from one JSON document, in which
 * each member may be overridden by the INI file before a rule turns its text into a session value.
 * LoadDBTables chooses the table suffix that the queries use, so it has to run before them. The
 * Parse functions map stored text to enums and fall back to a fixed choice for unknown input.
 */
#include "AppSession.h"

#include "AppConfig.h"
#include "DBTable.h"
#include "GeneralHelpers.h"
#include "HelperFunction.h"
#include "MachineSettings.h"
#include "PosRegistry.h"
#include "Tax.h"
#include "TimeHelpers.h"
#include "dmFirebird.h"

#include <AsciiText.h>
#include <DbError.h>
#include <DbQuery.h>
#include <IniFile.h>
#include <SecretProtector.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <functional>
#include <stdexcept>

namespace {

// Accepts a whole number with spaces around it and an optional plus sign, which from_chars itself
// does not take. Empty text, trailing characters as in "12x" and values outside int give no
// result, so callers can choose their own fallback.
std::optional<int> ReadInteger(std::string_view text) {
  const std::string trimmed = TrimText(text);
  int value = 0;
  const char* begin = trimmed.data();
  const char* end = begin + trimmed.size();
  if (begin != end && *begin == '+') ++begin;
  const auto [ptr, ec] = std::from_chars(begin, end, value);
  if (ec != std::errc{} || ptr != end || begin == end) return std::nullopt;
  return value;
}

int IntegerOr(std::string_view text, int fallback) { return ReadInteger(text).value_or(fallback); }

// Text that does not match True counts as false, including "1" and "yes".
bool IsTrueText(std::string_view text) { return SameTextAscii(text, "True"); }

std::unique_ptr<TDbQuery> OpenQuery(const std::string& sql) {
  std::unique_ptr<TDbQuery> q = NewQuery();
  q->SetSQL(sql);
  q->Open();
  return q;
}

// One synced setting: the INI section that may override it, its key in the settings document
// and how its text becomes the session value.
struct TSettingRule {
  const char* Section;
  const char* Key;
  std::function<void(const std::string&)> Apply;
};

using S = TAppSession;

// The table is built once and then shared. A document member without an entry here is read but
// changes nothing. Section and Key are also the place where the INI file can override the value.
const std::vector<TSettingRule>& SettingRules() {
  static const std::vector<TSettingRule> rules = {
      {"PosScreenSetting", "POSScreenLayout", [](const std::string& v) { S::ScreenLayout = S::ParseScreenLayout(v); }},
      {"PosScreenSetting", "POSFullScreen", [](const std::string& v) { S::FullScreen = IsTrueText(v); }},
      {"PosScreenSetting", "POSBatchSelection", [](const std::string& v) { S::BatchSelection = IsTrueText(v); }},
      {"PosScreenSetting", "POSMergeScanItem", [](const std::string& v) { S::MergeScanItem = S::ParseMergeItem(v); }},
      {"PosScreenSetting", "POSZeroPrice", [](const std::string& v) { S::ZeroPriceBehavior = S::ParseZeroPriceBehavior(v); }},
      {"PosScreenSetting", "POSResetPrice", [](const std::string& v) { S::ResetPrice = IsTrueText(v); }},
      {"PosScreenSetting", "POSResetDis", [](const std::string& v) { S::ResetDiscount = IsTrueText(v); }},
      {"PosScreenSetting", "POSAskQty", [](const std::string& v) { S::AskQty = IsTrueText(v); }},
      {"PaymentSetting", "POSEnableTotalDis", [](const std::string& v) { S::EnableTotalDiscount = IsTrueText(v); }},
      {"PaymentSetting", "POSMultiPmType", [](const std::string& v) { S::MultiPaymentType = IsTrueText(v); }},
      {"PaymentSetting", "POSChangeScreen", [](const std::string& v) { S::ChangeScreen = IsTrueText(v); }},
      {"PaymentSetting", "POSSave0AmtCS", [](const std::string& v) { S::SaveZeroAmountCashSale = IsTrueText(v); }},
      {"PaymentSetting", "POSImplicitCurrencyDecimal", [](const std::string& v) { S::ImplicitCurrencyDecimal = S::ParseCurrencyDecimal(v); }},
      {"OtherSetting", "POSCloseCounterwPwd", [](const std::string& v) { S::CloseCounterWithPassword = IsTrueText(v); }},
      {"OtherSetting", "POSUndoClosedCounter",
       [](const std::string& v) {
         // Minutes become seconds in 64 bits, since the product can exceed an int: 5 gives 300,
         // while 40000000 gives 2400000000 and is clamped to INT_MAX.
         const long long seconds = 60LL * IntegerOr(v, 0);
         S::UndoClosedCounterSeconds = int(std::clamp<long long>(seconds, INT_MIN, INT_MAX));
       }},
      {"VendraSetting", "POSPostBillType", [](const std::string& v) { S::PostingMethod = S::ParsePostingMethod(v); }},
      {"VendraSetting", "POSPostAccDate", [](const std::string& v) { S::PostingDate = S::ParsePostingDate(v); }},
      {"VendraSetting", "POSDefCustomerCode", [](const std::string& v) { S::DefaultCustomerCode = v; }},
      {"VendraSetting", "POSCashSaleDesc", [](const std::string& v) { S::CashSaleDescription = v; }},
      {"VendraSetting", "POSItemxExist", [](const std::string& v) { S::ItemNotExist = S::ParseItemNotExist(v); }},
      {"VendraSetting", "POSDefaultCustomItem", [](const std::string& v) { S::DefaultCustomItem = v; }},
      {"VendraSetting", "POSDefaultDiscCode", [](const std::string& v) { S::DiscountItem.code = v; }},
      {"VendraSetting", "POSRoundingItemCode", [](const std::string& v) { S::RoundingItem.code = v; }},
      {"VendraSetting", "POSDefaultPriceTag", [](const std::string& v) { S::DefaultPriceTag = v; }},
      {"VendraSetting", "POSPromoItemCode", [](const std::string& v) { S::PromoItemCode = v; }},
      {"MaintainDocNo", "POSResetDocNo", [](const std::string& v) { S::DocNoReset = S::ParseFrequencyState(v); }},
      {"MaintainDocNo", "POSDocNoFormat", [](const std::string& v) { S::DocNoFormat = S::ParseDocNoFormat(v); }},
      {"MaintainDocNo", "POSRunningNoDigits", [](const std::string& v) { S::RunningNoDigits = IntegerOr(v, 5); }},
      {"ReceiptPrinterSetting", "POSAutoPrintReceipt", [](const std::string& v) { S::AutoPrintReceipt = IsTrueText(v); }},
      {"ReceiptPrinterSetting", "POSCutReceiptPaper", [](const std::string& v) { S::CutReceiptPaper = IsTrueText(v); }},
      {"CustomerDisplaySetting", "POSCustScreenTitle", [](const std::string& v) { S::CustScreenTitle = v; }},
      {"CustomerDisplaySetting", "POSCustScreenBgColor", [](const std::string& v) { S::CustScreenBgColor = IntegerOr(v, 0); }},
      {"CustomerDisplaySetting", "POSCustScreenFontColor", [](const std::string& v) { S::CustScreenFontColor = IntegerOr(v, 0); }},
      {"CustomerDisplaySetting", "POSCustScreenFontSize", [](const std::string& v) { S::CustScreenFontSize = IntegerOr(v, 0); }},
  };
  return rules;
}

// The INI sections that override the document, in the order of the override chain.
constexpr const char* OverrideChain[] = {"PosScreenSetting", "PaymentSetting", "OtherSetting", "VendraSetting",
                                         "MaintainDocNo", "ReceiptPrinterSetting", "CustomerDisplaySetting"};

// Takes the text of a member's rvalue. Strings are returned bare because dump would add quotes;
// numbers and booleans are dumped, so 5 becomes "5". A null, an object or an array is no value.
std::optional<std::string> RValueText(const nlohmann::ordered_json& member) {
  if (!member.is_object()) return std::nullopt;
  const auto it = member.find("rvalue");
  if (it == member.end() || it->is_null() || it->is_object() || it->is_array()) return std::nullopt;
  return it->is_string() ? it->get<std::string>() : it->dump();
}

// The document drives the loop: an INI key whose name is not in the document is never looked up.
// Settings that the document does not mention keep their present session value.
void ApplySettingsDocument(const nlohmann::ordered_json& document) {
  // The file does not change during one load, so it is read once for all members.
  const TIniFile ini = TIniFile::Load(GetConfigFilePath());
  for (const auto& [name, member] : document.items()) {
    if (name == "setting.version") continue;
    std::optional<std::string> value = RValueText(member);
    if (!value) continue;  // not a setting entry: leaves the session as it is
    // The value is carried along the chain, so a section that lacks the key passes on what it
    // received. With "False" in the document and "True" under PosScreenSetting, POSAskQty is
    // applied as true.
    for (const char* section : OverrideChain) {
      *value = ini.ReadString(section, name, *value);
      // A rule runs when the chain reaches its own section, so it sees overrides from that section
      // and earlier ones but not from later ones. The string_view makes the comparison look at the
      // text and not at the pointers.
      for (const TSettingRule& rule : SettingRules())
        if (rule.Section == std::string_view(section) && name == rule.Key) rule.Apply(*value);
    }
  }
}

void LoadTerminalAndLocation() {
  // The lowest AUTOKEY decides which terminal is used, the same choice as in LoadTerminalInfo, so
  // both read the same row. The left join keeps a terminal whose location has no matching record.
  auto q = OpenQuery("SELECT FIRST 1 T.AUTOKEY, T.CODE, T.DESCRIPTION, T.LOCATION, L.CODE AS LOCATIONCODE, "
                     "L.DESCRIPTION AS LOCATIONNAME, L.PROJECT FROM " + TDBTable::POS_TERMINAL + " T LEFT JOIN " +
                     TDBTable::ST_LOCATION + " L ON L.CODE = T.LOCATION ORDER BY T.AUTOKEY");
  if (q->Eof()) {
    S::TerminalCode.clear();
    return;
  }
  S::TerminalID = q->FieldByName("AUTOKEY").AsInt64();
  S::TerminalCode = q->FieldByName("CODE").AsString();
  S::TerminalName = q->FieldByName("DESCRIPTION").AsString();
  S::Location = q->FieldByName("LOCATION").AsString();
  S::LocationCode = q->FieldByName("LOCATIONCODE").AsString();
  S::LocationName = q->FieldByName("LOCATIONNAME").AsString();
  S::Project = q->FieldByName("PROJECT").AsString();
}

void LoadLastDocNo() {
  // The latest row is found by AUTOKEY, because document numbers do not sort by time once their
  // pattern or period changes. With no such sale, the previous value stays.
  auto q = OpenQuery("SELECT FIRST 1 DOCNO FROM " + TDBTable::SALES +
                     " WHERE \"TYPE\" IN ('SL', 'RF') ORDER BY AUTOKEY DESC");
  if (!q->Eof()) S::LastDocNo = q->FieldByName("DOCNO").AsString();
}

// Needs the item codes that the settings document supplies, so it must run after
// ApplySettingsDocument.
void LoadItemUnits() {
  std::unique_ptr<TDbQuery> q = NewQuery();
  q->SetSQL("SELECT CODE, UOM, ISBASE FROM " + TDBTable::ST_ITEM_UOM +
            " WHERE CODE = :DISCCODE OR (CODE = :ROUNDCODE AND ISBASE = TRUE)");
  q->ParamByName("DISCCODE").SetString(S::DiscountItem.code);
  q->ParamByName("ROUNDCODE").SetString(S::RoundingItem.code);
  q->Open();
  for (; !q->Eof(); q->Next()) {
    const std::string code = q->FieldByName("CODE").AsString();
    const std::string uom = q->FieldByName("UOM").AsString();
    if (code == S::DiscountItem.code) S::DiscountItem.uom = uom;
    // ISBASE is tested again because the query returns all units of the discount item. If both
    // codes name the same item, its other units must not become the rounding unit.
    if (code == S::RoundingItem.code && q->FieldByName("ISBASE").AsBoolean()) S::RoundingItem.uom = uom;
  }
}

bool SameDrive(const std::string& a, std::string_view b) { return SameTextAscii(a, b); }

}  // namespace

// The counter is loaded before the settings, because LoadSettings looks at CounterID to decide
// whether the counter is open and which posting method applies.
void TAppSession::StartSession(std::int64_t userID, std::string userName, std::string userCode, std::string userPIN) {
  UserID = userID;
  UserName = std::move(userName);
  UserCode = std::move(userCode);
  UserPIN = std::move(userPIN);
  LoadCounterSession();
  RefreshData();
}

// Clears the user, the counter id and the terminal's credentials, so that they do not outlive the
// login. Values taken from the settings document stay until the next load.
void TAppSession::EndSession() {
  UserID = 0;
  UserName.clear();
  UserCode.clear();
  UserPIN.clear();
  CounterID = -1;
  IsCounterOpen = false;
  ClearTerminalInfo();
  CashPaymentCode.clear();
  QtyDecimals = 0;
  DefaultTax = TSalesTax{};
  CurrencyCode.clear();
}

void TAppSession::RefreshData() {
  // Comes first because it throws when the database holds no settings; the loaders below then do
  // not run.
  LoadSettings();
  LoadTerminalInfo();
  LoadDefaultCashCode();
  LoadQtyDisplayFormat();
  LoadDefaultTax();
  LoadDefaultCurrency();
}

void TAppSession::LoadSettings() {
  {
    // Declared outside the try block because the result is still read after it. The surrounding
    // block closes this query before the next loaders open theirs.
    std::unique_ptr<TDbQuery> q;
    try {
      q = OpenQuery("SELECT FIRST 1 DATA FROM " + TDBTable::POS_SETTINGS);
    } catch (const EDatabaseError& e) {
      // A database that was never synchronised has no settings table at all.
      if (e.SqlCode() == -204) throw std::runtime_error(NoPosSettingsMessage);
      throw;
    }
    // A missing table, an empty table and unreadable data all end in the same message, so the
    // caller has one case to handle.
    if (q->Eof()) throw std::runtime_error(NoPosSettingsMessage);
    // With exceptions turned off, malformed text yields a discarded value. That is not an object
    // either, so the check below catches both.
    const nlohmann::ordered_json document =
        nlohmann::ordered_json::parse(q->FieldByName("DATA").AsString(), nullptr, /*allow_exceptions=*/false);
    if (!document.is_object()) throw std::runtime_error(NoPosSettingsMessage);
    ApplySettingsDocument(document);
  }
  LoadTerminalAndLocation();
  LoadLastDocNo();
  // Runs after the document was applied, so that the posting method set here is the one that
  // remains.
  if (CounterID != -1) IsCounterOpen = true;
  // The stored posting method of an open counter reads as CounterClose whatever it holds.
  if (IsCounterOpen) PostingMethod = TPostMode::CounterClose;
  LoadItemUnits();
}

// Only the newest log row matters: the counter is open when that row has no closing time. The
// state is reset first, so the early return leaves the counter closed.
void TAppSession::LoadCounterSession() {
  CounterID = -1;
  IsCounterOpen = false;
  auto q = OpenQuery("SELECT FIRST 1 AUTOKEY, OPENAT, CLOSEAT FROM " + TDBTable::CTR_LOG + " ORDER BY AUTOKEY DESC");
  if (q->Eof() || !q->FieldByName("CLOSEAT").IsNull()) return;
  const TDateTimeOffset openAt = q->FieldByName("OPENAT").AsDateTimeOffset();
  SetCounterOpen(q->FieldByName("AUTOKEY").AsInt64(), openAt);
}

// Keeps the opening time twice: as the exact instant for calculations and as local text for
// display.
void TAppSession::SetCounterOpen(std::int64_t counterID, TDateTimeOffset openAt) {
  CounterID = counterID;
  IsCounterOpen = true;
  CounterOpenAtValue = openAt;
  CounterOpenAt = FormatDateTime(GetLocalTimeFormat(), UtcToLocal(openAt.Utc));
}

void TAppSession::SetCounterClosed() {
  CounterID = -1;
  IsCounterOpen = false;
  CounterOpenAtValue.reset();
  CounterOpenAt.clear();
}

// The date is taken after the change to local time. A counter opened at 17:00 UTC on 15 December
// belongs to 16 December in a zone eight hours ahead.
std::optional<TDate> TAppSession::CounterDate() {
  if (!CounterOpenAtValue) return std::nullopt;
  return DateOf(UtcToLocal(CounterOpenAtValue->Utc));
}

void TAppSession::ClearTerminalInfo() {
  APICredentials.Clear();
  SMTPUri.Clear();
  TerminalEmail.clear();
}

void TAppSession::LoadTerminalInfo() {
  // Clearing first keeps the keys and mail settings of an earlier terminal from surviving when the
  // query finds no row. Host, region and service are set before the query and so do not depend on
  // a terminal row.
  ClearTerminalInfo();
  APICredentials.Host = GetBackOfficeApiHost();
  APICredentials.Region = "ap-southeast-5";
  APICredentials.Service = "vendraaccount";

  // The host comes from a subquery, so a missing profile gives a null column and does not remove
  // the terminal row.
  auto q = OpenQuery("SELECT FIRST 1 T.BINDUSERCODE, T.PASSWD, T.SMTP_URI, T.EMAIL, "
                     "(SELECT FIRST 1 P.API_HOST FROM " + TDBTable::SY_PROFILE + " P ORDER BY P.AUTOKEY) AS API_HOST "
                     "FROM " + TDBTable::POS_TERMINAL + " T ORDER BY T.AUTOKEY");
  if (q->Eof()) return;
  // A secret synced in clear is used as it is; one stored protected is unprotected here.
  APICredentials.SetKeys(TrimText(q->FieldByName("API_HOST").AsString()) + "/" +
                             TrimText(q->FieldByName("BINDUSERCODE").AsString()),
                         TSecretProtector().Unprotect(TrimText(q->FieldByName("PASSWD").AsString())));
  const std::string smtp = TrimText(q->FieldByName("SMTP_URI").AsString());
  // Blank text is not decoded, which leaves the mail settings in the cleared state set at the
  // start.
  if (!smtp.empty()) SMTPUri.Decode(smtp);
  TerminalEmail = q->FieldByName("EMAIL").AsString();
}

void TAppSession::LoadDefaultTax() {
  // Starts from an empty tax, which is what remains when no default tax passes the check.
  DefaultTax = TSalesTax{};
  std::string country;
  std::optional<TDate> sstDate;
  {
    auto q = OpenQuery("SELECT FIRST 1 COUNTRY, SSTSTARTDATE FROM " + TDBTable::SY_PROFILE + " ORDER BY AUTOKEY");
    if (!q->Eof()) {
      country = q->FieldByName("COUNTRY").AsString();
      // A null start date leaves sstDate without a value, which the validity check receives as
      // such and not as some early date.
      if (!q->FieldByName("SSTSTARTDATE").IsNull()) sstDate = q->FieldByName("SSTSTARTDATE").AsDate();
    }
  }
  // Reads all rows marked as default, not just the first, because that one may not be valid for
  // this country and date. The loop stops at the first valid one in AUTOKEY order.
  auto q = OpenQuery("SELECT CODE, DESCRIPTION, TAXRATE, TAXTYPE, TAXINCLUSIVE FROM " + TDBTable::TAX +
                     " WHERE ISDEFAULT = TRUE ORDER BY AUTOKEY");
  for (; !q->Eof(); q->Next()) {
    const auto taxType = std::int32_t(q->FieldByName("TAXTYPE").AsInt64());
    if (!TTax::CheckDefaultValidTax(taxType, sstDate, country)) continue;
    DefaultTax.Code = q->FieldByName("CODE").AsString();
    DefaultTax.Description = q->FieldByName("DESCRIPTION").AsString();
    DefaultTax.TaxRate = q->FieldByName("TAXRATE").AsString();
    DefaultTax.TaxType = taxType;
    DefaultTax.TaxInclusive = q->FieldByName("TAXINCLUSIVE").AsBoolean();
    return;
  }
}

void TAppSession::LoadDefaultCurrency() {
  // '----' is an ordinary CODE value, and LoadDefaultCashCode filters payment methods by the same
  // one. Without that row the currency code becomes empty.
  auto q = OpenQuery("SELECT FIRST 1 ISOCODE FROM " + TDBTable::CURRENCY + " WHERE CODE = '----'");
  CurrencyCode = q->Eof() ? std::string{} : q->FieldByName("ISOCODE").AsString();
}

void TAppSession::LoadDefaultCashCode() {
  // Methods marked as default sort first and the code breaks ties. With AAA unmarked and CASH
  // marked, the result is CASH; with neither marked it is AAA.
  auto q = OpenQuery("SELECT FIRST 1 CODE FROM " + TDBTable::POS_PMMETHOD +
                     " WHERE PMTYPE = 0 AND CURRENCYCODE = '----' "
                     "ORDER BY CASE WHEN ISDEFAULT THEN 0 ELSE 1 END, CODE");
  CashPaymentCode = q->Eof() ? std::string{} : q->FieldByName("CODE").AsString();
}

void TAppSession::LoadQtyDisplayFormat() {
  auto q = OpenQuery("SELECT FIRST 1 RVALUE FROM " + TDBTable::SY_REGISTRY + " WHERE RNAME = 'DF_StockQuantity'");
  // The number of decimals is derived from the stored display mask. Without the registry row the
  // present value stays, which is 0 after EndSession.
  if (!q->Eof()) QtyDecimals = GetMaskDecimals(q->FieldByName("RVALUE").AsString());
}

// Decides which set of tables the later queries use. A stored stamp such as 123 gives the suffix
// "_123", and an empty stamp means the tables without a suffix.
void TAppSession::LoadDBTables() {
  USBPath = ReadConfig("Hardware", "USBPath", "");
  USBName = ReadConfig("Hardware", "USBName", "");
  PublishRegistryConnection();

  const std::string stamp = ReadConfig("Database", "DBTable_Timestamp", "");
  TDBTable::Initialize(stamp.empty() ? std::string{} : "_" + stamp);
  bool terminalFound = false;
  try {
    // Reading the terminal table tests the suffix: a missing table throws, and an empty one
    // returns no row. In both cases terminalFound stays false.
    terminalFound = !OpenQuery("SELECT FIRST 1 * FROM " + TDBTable::POS_TERMINAL)->Eof();
  } catch (const EDatabaseError&) {
    // The stored suffix names tables this database does not have (another database was opened,
    // or a synchronisation was cut short): remember the newest set it does have for next time.
    WriteConfig("Database", "DBTable_Timestamp", GetLatestVersionFromDB(DBPath));
  }
  // This run falls back to the tables without a suffix, also after the catch block has stored a
  // newer stamp, because that stamp is read on the next call.
  if (!terminalFound) TDBTable::Initialize("");
}

void TAppSession::OnUSBInserted(std::string_view driveLetter, std::string_view volumeName) {
  // A drive reported twice is listed once, so repeated insert events do no harm.
  if (std::none_of(USBDrives.begin(), USBDrives.end(), [&](const std::string& d) { return SameDrive(d, driveLetter); }))
    USBDrives.emplace_back(driveLetter);
}

void TAppSession::OnUSBRemoved(std::string_view driveLetter) {
  // Removing a drive that is not in the list changes nothing.
  std::erase_if(USBDrives, [&](const std::string& d) { return SameDrive(d, driveLetter); });
}

bool TAppSession::IsZeroPriceDisallowed(Currency price) {
  // Holds only for the disallow setting; with the prompt setting a zero price gives false here.
  return ZeroPriceBehavior == TZeroPriceBehavior::zpbDisallow && price.IsZero();
}

std::string TAppSession::GetLocalTimeFormat() { return ShortDateFormat() + " " + LongTimeFormat(); }

// Builds the date and number part of the pattern; the terminal code is not part of it. With five
// digits the daily format gives "{@yymmdd}/%.5d", which prints number 7 on 15 December 2026 as
// 261215/00007.
std::string TAppSession::BuildDocNoFormat(TDocNoFormat format) {
  std::string prefix;
  switch (format) {
    case TDocNoFormat::DocNoDaily: prefix = "{@yymmdd}/"; break;
    case TDocNoFormat::DocNoMthly: prefix = "{@yymm}/"; break;
    case TDocNoFormat::DocNoYearly: prefix = "{@yyyy}/"; break;
    case TDocNoFormat::DocNoFullDateTime: prefix = "{@yyyymmddhhnnss}/"; break;
    // The simple format has no date part, so its pattern is the number field alone, such as
    // "%.5d".
    default: break;
  }
  return prefix + "%." + std::to_string(RunningNoDigits) + "d";
}

TScreenLayout TAppSession::ParseScreenLayout(std::string_view val) {
  const int n = IntegerOr(val, 0);
  // The range check must come before the cast, because casting an unknown number would give a
  // value that names no layout. "3" is taken over; "7" and "abc" give Classic.
  return n >= 1 && n <= 4 ? TScreenLayout(n) : TScreenLayout::Classic;
}

TMergeMode TAppSession::ParseMergeItem(std::string_view val) {
  // The fallback is 2 and not 0, because 0 means MergeLast here. Unreadable text, like any number
  // other than 0 and 1, therefore leads to NeverMerge.
  const int n = IntegerOr(val, 2);
  return n == 0 ? TMergeMode::MergeLast : n == 1 ? TMergeMode::MergeAlways : TMergeMode::NeverMerge;
}

TZeroPriceBehavior TAppSession::ParseZeroPriceBehavior(std::string_view val) {
  // Only 1 and 2 restrict a zero price; missing or unknown values allow it.
  const int n = IntegerOr(val, 0);
  return n == 1 ? TZeroPriceBehavior::zpbDisallow : n == 2 ? TZeroPriceBehavior::zpbPrompt : TZeroPriceBehavior::zpbAllow;
}

// Posting per bill was withdrawn: whatever is stored, sales are posted when the counter closes.
TPostMode TAppSession::ParsePostingMethod(std::string_view) { return TPostMode::CounterClose; }

TItemNotExist TAppSession::ParseItemNotExist(std::string_view val) {
  // Only 1 selects the custom code; any other text leads to Ignore.
  return IntegerOr(val, 0) == 1 ? TItemNotExist::UseCustomCode : TItemNotExist::Ignore;
}

TFrequencyState TAppSession::ParseFrequencyState(std::string_view val) {
  const int n = IntegerOr(val, 0);
  // Unknown values give NeverReset, so a damaged setting does not restart the numbering.
  return n == 1 ? TFrequencyState::ResetMonthly : n == 2 ? TFrequencyState::ResetYearly : TFrequencyState::NeverReset;
}

TDocNoFormat TAppSession::ParseDocNoFormat(std::string_view val) {
  const int n = IntegerOr(val, 0);
  // The numbers 1 to 4 are cast directly, so the enum has to keep its values in step with the
  // stored ones. Everything else means a number without a date.
  return n >= 1 && n <= 4 ? TDocNoFormat(n) : TDocNoFormat::DocNoSimple;
}

TPostDate TAppSession::ParsePostingDate(std::string_view val) {
  // Only 1 selects the closing date; unreadable text counts as 0 and gives the opening date.
  return IntegerOr(val, 0) == 1 ? TPostDate::CloseCounterDate : TPostDate::OpenCounterDate;
}

// Returns a count of decimals and not the stored choice: "1" gives 0, everything else gives 2.
int TAppSession::ParseCurrencyDecimal(std::string_view val) { return IntegerOr(val, 0) == 1 ? 0 : 2; }
