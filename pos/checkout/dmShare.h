#pragma once

#include "DocNoPattern.h"

#include <DateTime.h>
#include <POSModels.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TDbConnection;

// Sales storage and document numbers: the numbering settings (POS_DOCNO, one period row per
// numbering period in POS_DOCNO_DTL), the allocation of a sale's number inside the caller's
// transaction, the SALES, SALES_ITEMS and SALES_PAYMENT rows, and the short reference lists the
// checkout caches. Class methods only, over the shared connection; the saving methods also take a
// connection for a worker thread that opened its own.
//
// Every method lets database errors through (EDatabaseError) unless it says otherwise.
class TdmShare {
public:
  TdmShare() = delete;

  // The computer's own clock (local time). It alone dates the numbering period and the date part
  // of a document number; tests replace it. The stored moments of a sale come from
  // TAppSession::Current instead.
  static inline std::function<TDateTime()> LocalClock = LocalNow;

  // Active promoters by code; all customers by company name (Phone, Email empty); price tags by code.
  static std::vector<TPromoter> GetPromoter();
  static std::vector<TCustomer> GetCustomer();
  static std::vector<TPricetag> GetPriceTag();

  // The numbering series of AFrequency (a TFrequencyState ordinal) in today's period, after
  // CheckAndInsertSystemDocNoSettings; the empty record when no row qualifies.
  static TDocNoSettings GetDocNoSettings(int AFrequency);
  // Writes the current pattern (terminal code, "-", TAppSession::BuildDocNoFormat()) into the
  // frequency's POS_DOCNO row, creating the row when missing, and creates today's period row with
  // NEXTNUMBER 1 when missing. Throws std::runtime_error "Unsupported DocNo frequency: n" for an
  // unknown frequency, and CheckDocNoTerminalCode's error for a terminal code holding "%", "{" or
  // "}"; nothing is written then.
  static void CheckAndInsertSystemDocNoSettings(int AFrequency);

  // The first running number from AStartNum up whose document number (AFormat at the clock's
  // current moment) no SALES row uses; never below AStartNum. AStartNum for an empty pattern.
  static std::int64_t GetNextAvailableDocNo(const std::string& AFormat, std::int64_t AStartNum);
  static std::int64_t GetNextAvailableDocNo(TDbConnection& AConnection, const std::string& AFormat,
                                            std::int64_t AStartNum, TDateTime AMoment);
  // Sets NEXTNUMBER of the period row; nothing else changes.
  static void UpdateNextDocNo(std::int64_t ADocNoDtlAutokey, std::int64_t ANextNum);

  // Takes the next number of the period row ADocNoDtlAutoKey, stores ASales under it (DocNo set)
  // and returns the new AUTOKEY; ANextNumber receives the number used. A number already taken is
  // skipped (up to the next free one) and tried again, 100 attempts at most. Needs an open
  // transaction on the connection, which the caller commits or rolls back; all numbers of one
  // call carry the same moment. Throws std::runtime_error "Document numbers must be allocated
  // inside a transaction.", "Document-number settings were not found." or "Could not allocate a
  // unique document number after 100 attempts."; other errors pass through.
  static std::int64_t InsertSalesWithNextDocNo(TSales& ASales, std::int64_t ADocNoDtlAutoKey, const std::string& AFormat,
                                               std::int64_t& ANextNumber);
  static std::int64_t InsertSalesWithNextDocNo(TDbConnection& AConnection, TSales& ASales,
                                               std::int64_t ADocNoDtlAutoKey, const std::string& AFormat,
                                               std::int64_t& ANextNumber);

  // One SALES row dated TAppSession::Current (the record's DocDateTime is not used); returns its
  // AUTOKEY.
  static std::int64_t InsertSales(const TSales& ASales);
  static std::int64_t InsertSales(TDbConnection& AConnection, const TSales& ASales);
  // The lines in order, each with its own SalesId; an empty list writes nothing.
  static void InsertSalesItems(const std::vector<TSalesItems>& ASalesItems);
  static void InsertSalesItems(TDbConnection& AConnection, const std::vector<TSalesItems>& ASalesItems);
  // The payments in order, each dated by its own reading of TAppSession::Current.
  static void InsertSalesPayments(const std::vector<TSalesPayment>& ASalesPayment);
  static void InsertSalesPayments(TDbConnection& AConnection, const std::vector<TSalesPayment>& ASalesPayment);

  // Marks the sale void now (TAppSession::Current) by AVoidByID; an empty remark stores NULL.
  static void UpdateVoidSales(std::int64_t AAutokey, std::int64_t AVoidByID, const std::string& ARemark);

  // True when SY_USER holds the row AAutokey with exactly that CODE.
  static bool CheckUserIsExist(std::int64_t AAutokey, const std::string& ALoginID);
};
