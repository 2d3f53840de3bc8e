#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

// The current names of the program's 48 tables. Synchronisation creates each new set of the 35
// versioned master tables under the suffix "_" + a 14-digit UTC time stamp; every statement takes
// its table names from here, so nothing else decides which set is in use. Local tables never take
// a suffix. Until Initialize runs, every name is its stored base name.
//
// Firebird 3 names hold at most 31 characters and the suffix takes 15, so a versioned table whose
// base name is longer than 16 characters is stored under a fixed short name (ShortNames), with and
// without a suffix. Data packages and the rest of the program keep the base name; StoredName and
// PackageName map between the two. The short names are part of every synchronised database: once
// data packages have been imported under them they must never change.
class TDBTable {
public:
  struct TShortName {
    std::string_view BaseName;
    std::string_view StoredBase;
  };
  static constexpr std::size_t MaxStoredBaseLength = 16;
  static constexpr std::array<TShortName, 7> ShortNames = {{
      {"POS_PROMO_BXDX_DTL", "POS_PROMO_BXDX_D"},
      {"POS_PROMO_ITEMBASED", "POS_PROMO_ITEMB"},
      {"POS_PROMO_MINSPEND", "POS_PROMO_MINSP"},
      {"POS_PROMO_MNM_DTL", "POS_PROMO_MNM_D"},
      {"POS_PROMO_LOCATION", "POS_PROMO_LOC"},
      {"POS_PROMO_PRICETAG", "POS_PROMO_PTAG"},
      {"POS_PROMO_SCHEDULE", "POS_PROMO_SCHED"},
  }};
  // The name a table's unsuffixed form has in the database: its short name, else the base name.
  static std::string StoredBaseName(std::string_view baseName);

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
  static inline std::string POS_PROMO_BXDX_DTL = StoredBaseName("POS_PROMO_BXDX_DTL");
  static inline std::string POS_PROMO_ITEMBASED = StoredBaseName("POS_PROMO_ITEMBASED");
  static inline std::string POS_PROMO_MINSPEND = StoredBaseName("POS_PROMO_MINSPEND");
  static inline std::string POS_PROMO_MNM = "POS_PROMO_MNM";
  static inline std::string POS_PROMO_MNM_DTL = StoredBaseName("POS_PROMO_MNM_DTL");
  static inline std::string POS_PROMOTION = "POS_PROMOTION";
  static inline std::string POS_PROMO_LOCATION = StoredBaseName("POS_PROMO_LOCATION");
  static inline std::string POS_PROMO_PRICETAG = StoredBaseName("POS_PROMO_PRICETAG");
  static inline std::string POS_PROMO_SCHEDULE = StoredBaseName("POS_PROMO_SCHEDULE");
  static inline std::string SALES = "SALES";
  static inline std::string HOLD_BILL = "HOLD_BILL";
  static inline std::string SALES_PAYMENT = "SALES_PAYMENT";
  static inline std::string SALES_ITEMS = "SALES_ITEMS";
  static inline std::string CTR_LOG = "CTR_LOG";
  static inline std::string CTR_LOG_PAYMENT = "CTR_LOG_PAYMENT";
  static inline std::string CASH_FLOW = "CASH_FLOW";

  struct TTableInfo {
    const char* BaseName;  // as the program and data packages name the table
    bool Versioned;
    std::string* Current;
  };
  // The 48 tables in their fixed order.
  static const std::vector<TTableInfo>& Tables();

  // ATimestamp is the whole suffix: "" or "_" followed by 14 digits. Versioned names become stored
  // base name + suffix, local names their base name. Anything that is not such a suffix means no
  // suffix.
  static void Initialize(std::string_view timestamp);
  // Writes the 14-digit stamp (or "" for none) to [Database] DBTable_Timestamp of the per-user
  // settings; the names change only when the session reloads them. Throws EConvertError for a
  // text that is neither.
  static void StoreTimestamp(const std::string& timestamp);
  // Empties every name (program end).
  static void Clear();

  // Exactly 14 decimal digits.
  static bool IsTimestamp(std::string_view text);
  // The time stamp of a stored set's table: the 14 digits of a name ending in "_" and 14 digits;
  // "" for any other name. The one rule by which table sets are listed, counted and dropped.
  static std::string StampOf(std::string_view tableName);

  // A table name as a data package writes it (base name, with the suffix when versioned) to the
  // name it has in the database: "POS_PROMO_ITEMBASED_20260101000000" gives
  // "POS_PROMO_ITEMB_20260101000000". PackageName is the reverse. Any other name, a local
  // table's or an unknown one, comes back as it is.
  static std::string StoredName(std::string_view packageName);
  static std::string PackageName(std::string_view storedName);
};
