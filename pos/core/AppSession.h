#pragma once

#include "Currency.h"
#include "DateTime.h"
#include "POSModels.h"
#include "SmtpUri.h"

#include <DbConnection.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Enumerations of the synced settings, in their stored order (the stored number is the ordinal).
enum class TScreenLayout : int { Classic, Numpad, Catalogue, SimpleTouch, Touch };
enum class TMergeMode : int { MergeLast, MergeAlways, NeverMerge };
enum class TZeroPriceBehavior : int { zpbAllow, zpbDisallow, zpbPrompt };
enum class TPostMode : int { CounterClose, PerBill, PerBillRT };
enum class TPostDate : int { TransDate, OpenCounterDate, CloseCounterDate };
enum class TFrequencyState : int { NeverReset, ResetMonthly, ResetYearly };
enum class TDocNoFormat : int { DocNoSimple, DocNoDaily, DocNoMthly, DocNoYearly, DocNoFullDateTime };
enum class TItemNotExist : int { Ignore, UseCustomCode };

// Credentials of the back-office API. The secret key is never logged or shown: it is only handed
// to the request signer through SecretKey().
class TAPICredentials {
public:
  std::string Host;
  std::string Region;
  std::string Service;

  const std::string& AccessKey() const { return FAccessKey; }
  const std::string& SecretKey() const { return FSecretKey; }
  void SetKeys(std::string accessKey, std::string secretKey) {
    FAccessKey = std::move(accessKey);
    FSecretKey = std::move(secretKey);
  }
  // Empties all five values.
  void Clear() { *this = TAPICredentials{}; }

private:
  std::string FAccessKey;
  std::string FSecretKey;
};

// The default discount item and the rounding item with the unit found for them.
struct TDiscInfo {
  std::string code;
  std::string uom;
};
struct TRoundingInfo {
  std::string code;
  std::string uom;
};

// What sign-in and the settings loader say when the terminal's synchronised settings are missing.
inline constexpr const char* NoPosSettingsMessage =
    "No POS settings found. Please complete the POS setup and sync the data.";

// The process-wide session: who is signed in, the open counter session, this terminal and its
// location, the synced settings with their per-user overrides, the default tax, currency and cash
// payment method, the back-office credentials, the database in use and the application clock.
// Class state only, never instantiated. Written on the UI thread only; it has no lock.
//
// The loaders read the shared database connection and let its errors propagate (EDatabaseError),
// except where a function says otherwise.
class TAppSession {
public:
  TAppSession() = delete;

  // --- Database and environment (set at start-up) ---
  static inline std::string EnvironmentName;
  static inline TConnectionType ConnectionType = ctEmbedded;
  static inline std::string DBPath;

  // --- Signed-in user ---
  static inline std::int64_t UserID = 0;  // 0 when none
  static inline std::string UserName;
  static inline std::string UserCode;
  static inline std::string UserPIN;  // the stored password hash of the user row, never the PIN

  // --- Counter session ---
  static inline std::int64_t CounterID = -1;  // -1 when none is open
  static inline bool IsCounterOpen = false;
  // Opening moment of the last counter session loaded, as a moment and as the text shown (local
  // time in GetLocalTimeFormat). Both keep their values when no counter is open; rules that need
  // the opening day read CounterDate(), never the text.
  static inline std::optional<TDateTimeOffset> CounterOpenAtValue;
  static inline std::string CounterOpenAt;

  // --- Terminal and location ---
  static inline std::int64_t TerminalID = 0;
  static inline std::string TerminalCode;
  static inline std::string TerminalName;
  static inline std::string Location;  // the terminal's LOCATION
  static inline std::string LocationCode;
  static inline std::string LocationName;
  static inline std::string Project;
  static inline std::string LastDocNo;
  static inline int QtyDecimals = 0;
  static inline TAPICredentials APICredentials;
  static inline TSMTP_URI SMTPUri;
  static inline std::string TerminalEmail;

  static inline TSalesTax DefaultTax;
  static inline std::string CurrencyCode;
  static inline std::string CashPaymentCode;

  // --- Removable drives ---
  static inline std::string USBPath;
  static inline std::string USBName;
  static inline std::vector<std::string> USBDrives;

  // --- Application clock: the network-corrected time now, advanced by the clock ---
  static inline TDateTimeOffset Current;

  // --- Synced settings (POS_SETTINGS overridden by POS.Config.ini) ---
  static inline TScreenLayout ScreenLayout = TScreenLayout::Classic;
  static inline bool FullScreen = false;
  static inline bool BatchSelection = false;
  static inline TMergeMode MergeScanItem = TMergeMode::MergeLast;
  static inline TZeroPriceBehavior ZeroPriceBehavior = TZeroPriceBehavior::zpbAllow;
  static inline bool ResetPrice = false;
  static inline bool ResetDiscount = false;
  static inline bool AskQty = false;
  static inline bool EnableTotalDiscount = false;
  static inline bool MultiPaymentType = false;
  static inline bool ChangeScreen = false;
  static inline bool SaveZeroAmountCashSale = false;
  static inline int ImplicitCurrencyDecimal = 0;
  static inline bool CloseCounterWithPassword = false;
  static inline int UndoClosedCounterSeconds = 0;
  static inline TPostMode PostingMethod = TPostMode::CounterClose;
  static inline TPostDate PostingDate = TPostDate::TransDate;
  static inline std::string DefaultCustomerCode;
  static inline std::string CashSaleDescription;
  static inline TItemNotExist ItemNotExist = TItemNotExist::Ignore;
  static inline std::string DefaultCustomItem;
  static inline TDiscInfo DiscountItem;
  static inline TRoundingInfo RoundingItem;
  static inline std::string DefaultPriceTag;
  static inline std::string PromoItemCode;
  static inline TFrequencyState DocNoReset = TFrequencyState::NeverReset;
  static inline TDocNoFormat DocNoFormat = TDocNoFormat::DocNoSimple;
  static inline int RunningNoDigits = 0;
  static inline bool AutoPrintReceipt = false;
  static inline bool CutReceiptPaper = false;
  static inline std::string CustScreenTitle;
  static inline int CustScreenBgColor = 0;
  static inline int CustScreenFontColor = 0;
  static inline int CustScreenFontSize = 0;

  // Stores the user, then LoadCounterSession and RefreshData.
  static void StartSession(std::int64_t userID, std::string userName, std::string userCode, std::string userPIN);
  // Clears the user, the counter, terminal credentials, cash code, quantity decimals, default tax
  // and currency. Settings, terminal and location, LastDocNo and the counter opening stay.
  static void EndSession();
  // LoadSettings, LoadTerminalInfo, LoadDefaultCashCode, LoadQtyDisplayFormat, LoadDefaultTax,
  // LoadDefaultCurrency, in this order.
  static void RefreshData();

  // The settings document with its overrides, terminal and location, LastDocNo, the posting
  // method and the units of the discount and rounding items. Throws std::runtime_error
  // "No POS settings found. Please complete the POS setup and sync the data." when POS_SETTINGS
  // has no row or its DATA is not a JSON object; values parsed before stay.
  static void LoadSettings();
  // The newest CTR_LOG row is the open counter when it is not closed.
  static void LoadCounterSession();
  static void LoadTerminalInfo();
  static void ClearTerminalInfo();
  static void LoadDefaultTax();
  static void LoadDefaultCurrency();
  static void LoadDefaultCashCode();
  static void LoadQtyDisplayFormat();
  // USB drive settings, drive list and table names; a stored table suffix whose tables cannot be
  // read is replaced in POS.Config.ini by the newest one in the database, and the bare names are
  // used until the next call. The probe's error is not raised.
  static void LoadDBTables();

  // Marks a counter session open (after it was opened) or closed; keeps moment and text together.
  static void SetCounterOpen(std::int64_t counterID, TDateTimeOffset openAt);
  static void SetCounterClosed();
  // The local day the last loaded counter session was opened; none before any was loaded.
  static std::optional<TDate> CounterDate();

  static void OnUSBInserted(std::string_view driveLetter, std::string_view volumeName);
  static void OnUSBRemoved(std::string_view driveLetter);

  static const std::string& GetAPIAccessKey() { return APICredentials.AccessKey(); }
  static const std::string& GetAPISecretKey() { return APICredentials.SecretKey(); }
  static bool IsZeroPriceDisallowed(Currency price);

  // The format of stored times on screen: the computer's short date format, a blank and its long
  // time format, as a Qt date-time pattern for FormatDateTime ("dd/MM/yyyy HH:mm:ss").
  static std::string GetLocalTimeFormat();

  // Document-number pattern of a format: "{@yymmdd}/" (daily), "{@yymm}/" (monthly), "{@yyyy}/"
  // (yearly), "{@yyyymmddhhnnss}/" (full date and time) or nothing (simple), then "%." and
  // RunningNoDigits and "d".
  static std::string BuildDocNoFormat(TDocNoFormat format);
  static std::string BuildDocNoFormat() { return BuildDocNoFormat(DocNoFormat); }

  // Parse rules of the settings; the text is read as a decimal integer (surrounding blanks
  // allowed), a non-number counting as 0, except in ParseMergeItem where it counts as 2.
  static TScreenLayout ParseScreenLayout(std::string_view val);
  static TMergeMode ParseMergeItem(std::string_view val);
  static TZeroPriceBehavior ParseZeroPriceBehavior(std::string_view val);
  static TPostMode ParsePostingMethod(std::string_view val);
  static TItemNotExist ParseItemNotExist(std::string_view val);
  static TFrequencyState ParseFrequencyState(std::string_view val);
  static TDocNoFormat ParseDocNoFormat(std::string_view val);
  static TPostDate ParsePostingDate(std::string_view val);
  static int ParseCurrencyDecimal(std::string_view val);
};
