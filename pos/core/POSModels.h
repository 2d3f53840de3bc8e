#pragma once

#include "Currency.h"
#include "DateTime.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;

// The plain value records and enumerations that the point-of-sale program passes around. Fields
// follow the columns of the local database named beside them; keys of BIGINT columns are 64-bit.
// Money and quantities are Currency (four decimals).

using TBytes = std::vector<std::uint8_t>;

enum class TAppModule : int {
  amLogin, amMainMenu, amCheckOut, amTransaction, amCounterManagement, amVendraPosting, amStockITem,
  amUserlist, amPromotion, amSetting
};
enum class TCopyPriceMode : int { cpmOriginal, cpmUpdated };
enum class TPreviewKind : int { pvSales, pvHoldBill };
enum class TQuickFilterMode : int { qfNone, qfDaily, qfWeekly, qfMonthly };
enum class TQuickFilterActive : int { qfAll, qfActive, qfInactive };
// The ordinal is the PROVIDER number of a payment-method row.
enum class TPOSPaymentGatewayProvider : int { pgpNotApplicable, pgpFiuu, pgpGKash, pgpAdaptis };

// A stored PROVIDER number; anything outside 0..3 is pgpNotApplicable.
TPOSPaymentGatewayProvider PaymentProviderFromNumber(std::int64_t number);

// One SALES row.
struct TSales {
  std::int64_t AutoKey = 0;
  std::string DocNo;
  TDateTime DocDateTime{};
  std::string SType;  // "SL" sale, "HB" held bill, "RF" refund
  std::int64_t RecordById = 0;
  std::string CustId;
  std::int64_t CtrLogId = 0;
  std::string Promoter;
  std::string PriceTag;
  Currency Amount;  // before the bill discount
  std::string Disc;
  Currency DiscAmt;
  Currency TaxAmt;
  Currency Rounding;
  Currency Tender;
  std::optional<TDateTime> VoidAt;  // none while not voided
  std::int64_t VoidById = 0;
  std::string VoidDesc;
  std::optional<TDateTime> PostedAt;  // none while not posted
  std::string Remark;
  std::string Reason;
  std::string RefDoc;
};

// One SALES_ITEMS row. Description2, ItemRemark1 and IsTaxExempt are not stored.
struct TSalesItems {
  std::int64_t DtlKey = 0;
  std::int64_t SalesId = 0;
  std::string ItemCode;
  std::string Uom;
  Currency UomRate;
  Currency UnitPrice;
  Currency OriginalPrice;  // on a promotion line the unit price before the promotion
  std::string BatchNo;
  std::string SerialNumber;
  std::int32_t Seq = 0;
  std::string Group;
  std::string ItemDesc;
  std::string Description2;
  std::string ItemRemark1;
  std::string Remark2;  // the discount reason
  Currency Qty;
  bool IsCustomPrice = false;
  bool IsWeightBarcode = false;
  bool IsTemplate = false;
  std::string Disc;
  Currency DiscAmt;
  std::string TaxId;
  std::string Tariff;
  std::string TaxExemptionReason;
  std::string IRBM_Classification;
  std::string TaxRate;
  Currency TaxAmt;
  std::string Exempted_TaxRate;
  Currency Exempted_TaxAmt;
  bool TaxInclusive = false;
  Currency DiscountedPrice;  // after discount, without tax
  Currency FinalPrice;
  bool IsTaxExempt = false;
};

// One SALES_PAYMENT row. Description, SType and CurrencyCode are not stored.
struct TSalesPayment {
  std::int64_t AutoKey = 0;
  std::string DocNo;  // the sale's, or the terminal's own number when a provider returned one
  std::string PmCode;
  std::string Provider;  // "", "FIUU", "GKASH", "ADAPTIS"
  std::int64_t SalesId = 0;
  std::string Description;
  std::string SType;
  std::string CurrencyCode;
  Currency Amount;
  Currency ReceivedAmount;
  Currency Rate;
  std::string RefNo;
  TDateTime DateTime{};
  Currency KnockOff;
};

// One TAX row.
struct TSalesTax {
  std::string Code;
  std::string Description;
  std::string TaxRate;
  std::int32_t TaxType = 0;  // bit set
  bool TaxInclusive = false;
};

// One price rule of an item in one unit (customer or price-tag price).
struct TCustPrice {
  std::string Customer;
  std::int32_t Seq = 0;
  std::string Pricetag;
  Currency Qty;
  Currency StockValue;
  std::string Disc;
  std::optional<TDate> DateFrom;  // none: no limit
  std::optional<TDate> DateTo;
};

// One item in one unit of measure.
struct TItem {
  std::int64_t ID = 0;
  std::string Code;
  std::string Name;
  std::string Desc2;
  std::string StockGroup;
  std::string Remark1;
  std::string UOM;
  Currency Rate;
  bool IsBase = false;
  bool HasSerial = false;
  Currency QtyOnHand;
  std::string Tariff;
  std::string IRBM_Classification;
  std::string TaxId;
  std::string TaxDesc;
  std::string TaxRate;
  std::int32_t TaxType = 0;
  bool TaxInclusive = false;
  Currency RefCost;
  Currency RefPrice;
  Currency MinPrice;
  bool HasMinPrice = false;
  TBytes Picture;
  std::int32_t ImageIndex = 0;
  Currency BuyQty;
  std::string Disc;
  std::string ItemTemplateName;
  std::vector<TCustPrice> CustPrice;
  std::vector<std::string> Category;
};

struct TItemCategory {
  std::string Code;
  std::string Description;
};

struct TBarcode {
  std::string ItemCode;
  std::string UOM;
};

// A weight-scale barcode split into the item's barcode and the weight or price it carries.
struct TWeightBarcode {
  std::string ItemBarcode;
  double ScaleValue = 0;
};

struct TCustomer {
  std::string Code;
  std::string CompanyName;
  std::string PriceTag;
  std::string Phone;
  std::string Email;
};

struct TPromoter {
  std::string Code;
  std::string Description;
};

struct TPricetag {
  std::string Code;
  std::string Description;
};

// One payment method and, during payment, one tender taken with it.
struct TPayment {
  std::string Code;
  std::string Name;
  std::int32_t PMType = 0;  // 0 cash, 1 card, 2 e-wallet (scan), 3 e-wallet (DuitNow)
  std::int32_t EWalletType = 0;
  TPOSPaymentGatewayProvider Provider = TPOSPaymentGatewayProvider::pgpNotApplicable;
  std::int32_t Rounding = 0;  // 0 none, 1 five-cent
  std::string CurrencyCode;   // "----" for the home currency
  std::string Currency;       // ISO code
  ::Currency Rate;
  TBytes Logo;
  bool KickDrawer = false;
  bool MustFillRef = false;
  std::int32_t PrintPcs = 0;
  ::Currency Amount;
  ::Currency ReceivedAmount;
  ::Currency AmountInMYR;
  ::Currency KnockOff;
  std::string PaymentDocNo;
  std::string RefNo;
  std::string ShortcutKey;
  bool ShortcutActive = false;
  QAbstractButton* ButtonPtr = nullptr;  // the method's on-screen button; not owned
};

// One held bill as listed and recalled.
struct THoldBillData {
  std::int64_t Id = 0;
  std::int64_t SalesId = 0;
  std::string SalesNo;
  TDateTimeOffset Date;
  std::string CustCode;
  std::string Name;
  std::string Promoter;
  std::string PriceTag;
  Currency Amount;
  std::string Disc;
  Currency DiscAmt;
  Currency TaxAmt;
  std::string Remark;
  std::vector<TSalesItems> Items;
};

// The document-number series in use.
struct TDocNoSettings {
  std::string Format;
  std::int64_t DocNoDtlAutoKey = 0;
  std::int64_t NextNumber = 0;
};

// One SY_USER row.
struct TUser {
  std::int64_t ID = 0;
  std::string Name;
  std::string Code;
  std::string Email;
  std::string Passwd;  // stored password hash
  bool IsActive = false;
};

// One POS_BUTTONS row.
struct TPosButton {
  std::int32_t Seq = 0;
  std::string ActionName;     // caption
  std::string SysActionName;  // the action it runs
  bool IsShown = false;
  std::string ShortcutKey;
  Currency BValue;         // the action's parameter
  std::string ButtonType;  // "TC" title command, "AB" action button
};

using TPosAction = std::function<void(const TPosButton&)>;

struct TPosButtonAction {
  std::string ActionName;
  TPosAction Action;
};

// Runs the first action whose name equals the button's SysActionName, trimmed, ignoring letter
// case. False when no action matches.
bool InvokePosButtonAction(const std::vector<TPosButtonAction>& actions, const TPosButton& button);

struct TReportTemplate {
  std::string Name;      // key of the Template section of POS.Config.ini
  std::string Template;  // the slot's default template name
};

struct TExportFieldDef {
  std::string Key;
  std::string Caption;
};

// One column of the weight-scale item export.
struct TExportFieldRow {
  std::string FieldKey;
  std::string MappingKey;
  std::string CustomValue;
  bool Active = false;

  static TExportFieldRow Create(std::string fieldKey, std::string mappingKey, bool active, std::string customValue) {
    return TExportFieldRow{std::move(fieldKey), std::move(mappingKey), std::move(customValue), active};
  }
};

struct TWeightScaleExportOptions {
  std::string FolderPath;
  std::string FileName;
  std::string Separator;
  std::int32_t Format = 0;
};

enum class TWeightMode : int { wmWeight, wmPrice };

// The weight-scale barcode layout.
struct TWeightSettings {
  bool Enable = false;
  TWeightMode Mode = TWeightMode::wmWeight;
  bool CheckDigit = false;
  std::string Prefix;  // upper-cased
  std::int32_t ItemStart = 0;
  std::int32_t ItemEnd = 0;
  std::int32_t ScaleStart = 0;
  std::int32_t ScaleEnd = 0;
  std::int32_t ScaleDecimal = 0;
};

// One setting shown on a settings page.
struct TSettingsRecord {
  std::string Name;  // setting key, also the name of its editor
  std::string OldValue;
  std::string NewValue;
  std::int32_t SettingType = 0;  // "rtype" of the settings document
  std::int32_t RowVer = 0;
  bool IsDirty = false;
};
