#pragma once

#include "Currency.h"
#include "POSModels.h"

#include <memory>
#include <string>

// One row of the stock-item browser. The picture is loaded on demand and owned by the row.
class TItemRec {
public:
  std::string Code;
  std::string Description;
  std::string Description2;
  std::string Description3;
  std::string UOM;
  Currency UOMRate;
  double Quantity = 0;
  Currency RefPrice;
  std::string TaxRate;
  std::string StockGroup;
  std::string Category;
  std::string Barcode;
  bool IsActive = false;
  bool HasSerial = false;
  std::string Remark1;
  std::string Remark2;
  Currency CustPrice;
  std::string Discount;

  // The picture bytes, or null when none has been set.
  const TBytes* Picture() const { return FPicture.get(); }
  void SetPicture(TBytes bytes) { FPicture = std::make_unique<TBytes>(std::move(bytes)); }
  void ClearPicture() { FPicture.reset(); }

private:
  std::unique_ptr<TBytes> FPicture;
};
