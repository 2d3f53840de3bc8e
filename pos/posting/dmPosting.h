#pragma once

#include <MyInvois.Doc.h>

class TMemDataSet;

// The posting data of a sale.
class TdmPosting {
public:
  // The MyInvois e-invoice of one saved sale: the master's current SALES row, every detail row
  // from the current one to the end (the detail is left at its end) and the company profile's
  // current row. Columns are found by name in any letter case. Touches no database; a rate text
  // with "%" that is no number raises, and the half-built document is dropped.
  static MyInvois::IMyInvoisDoc BuildInvoice(const TMemDataSet& AMasterDS, TMemDataSet& ADetailDS,
                                             const TMemDataSet& ASupplierDS);
};
