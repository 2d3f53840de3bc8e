#pragma once

#include <string>
#include <string_view>
#include <vector>

// The current names of the program's 48 tables. Synchronisation creates each new set of the 35
// versioned master tables under the suffix "_" + a 14-digit UTC time stamp; every statement takes
// its table names from here, so nothing else decides which set is in use. Local tables never take
// a suffix. Until Initialize runs, every name is its base name.
class TDBTable {
public:
  static inline std::string SY_PROFILE = "SY_PROFILE";
  static inline std::string TAX = "TAX";
  static inline std::string AGENT = "AGENT";
  static inline std::string SY_USER = "SY_USER";
  static inline std::string SY_USER_RIGHT = "SY_USER_RIGHT";
  static inline std::string SY_REGISTRY = "SY_REGISTRY";
  static inline std::string CURRENCY = "CURRENCY";
  static inline std::string POS_PMMETHOD = "POS_PMMETHOD";
  static inline std::string PM_METHOD_BINDS = "PM_METHOD_BINDS";
  static inline std::string AR_CUSTOMER = "AR_CUSTOMER";
  static inline std::string POS_TERMINAL = "POS_TERMINAL";
  static inline std::string ST_ITEM = "ST_ITEM";
  static inline std::string ST_GROUP = "ST_GROUP";
  static inline std::string ST_CATEGORY = "ST_CATEGORY";
  static inline std::string ST_BATCH = "ST_BATCH";
  static inline std::string ST_LOCATION = "ST_LOCATION";
  static inline std::string ST_ITEM_CATEGORY = "ST_ITEM_CATEGORY";
  static inline std::string ST_ITEM_UOM = "ST_ITEM_UOM";
  static inline std::string ST_ITEM_BARCODE = "ST_ITEM_BARCODE";
  static inline std::string ST_PRICETAG = "ST_PRICETAG";
  static inline std::string ST_ITEM_PRICE = "ST_ITEM_PRICE";
  static inline std::string ST_ITEM_TPL = "ST_ITEM_TPL";
  static inline std::string ST_ITEM_TPLDTL = "ST_ITEM_TPLDTL";
  static inline std::string ST_ITEM_BATCH = "ST_ITEM_BATCH";
  static inline std::string ST_TR_SN = "ST_TR_SN";
  static inline std::string POS_REGISTRY = "POS_REGISTRY";
  static inline std::string POS_SETTINGS = "POS_SETTINGS";
  static inline std::string POS_BUTTONS = "POS_BUTTONS";
  static inline std::string POS_REPORT = "POS_REPORT";
  static inline std::string POS_DOCNO = "POS_DOCNO";
  static inline std::string POS_DOCNO_DTL = "POS_DOCNO_DTL";
  static inline std::string POS_PROMO_BXDX = "POS_PROMO_BXDX";
  static inline std::string POS_PROMO_BXDX_DTL = "POS_PROMO_BXDX_DTL";
  static inline std::string POS_PROMO_ITEMBASED = "POS_PROMO_ITEMBASED";
  static inline std::string POS_PROMO_MINSPEND = "POS_PROMO_MINSPEND";
  static inline std::string POS_PROMO_MNM = "POS_PROMO_MNM";
  static inline std::string POS_PROMO_MNM_DTL = "POS_PROMO_MNM_DTL";
  static inline std::string POS_PROMOTION = "POS_PROMOTION";
  static inline std::string POS_PROMO_LOCATION = "POS_PROMO_LOCATION";
  static inline std::string POS_PROMO_PRICETAG = "POS_PROMO_PRICETAG";
  static inline std::string POS_PROMO_SCHEDULE = "POS_PROMO_SCHEDULE";
  static inline std::string SALES = "SALES";
  static inline std::string HOLD_BILL = "HOLD_BILL";
  static inline std::string SALES_PAYMENT = "SALES_PAYMENT";
  static inline std::string SALES_ITEMS = "SALES_ITEMS";
  static inline std::string CTR_LOG = "CTR_LOG";
  static inline std::string CTR_LOG_PAYMENT = "CTR_LOG_PAYMENT";
  static inline std::string CASH_FLOW = "CASH_FLOW";

  struct TTableInfo {
    const char* BaseName;
    bool Versioned;
    std::string* Current;
  };
  // The 48 tables in their fixed order.
  static const std::vector<TTableInfo>& Tables();

  // ATimestamp is the whole suffix: "" or "_" followed by 14 digits. Versioned names become base
  // name + suffix, local names their base name. Anything that is not such a suffix means no suffix.
  static void Initialize(std::string_view timestamp);
  // Writes the 14-digit stamp (or "" for none) to [Database] DBTable_Timestamp of the per-user
  // settings; the names change only when the session reloads them. Throws EConvertError for a
  // text that is neither.
  static void StoreTimestamp(const std::string& timestamp);
  // Empties every name (program end).
  static void Clear();

  // Exactly 14 decimal digits.
  static bool IsTimestamp(std::string_view text);
};
