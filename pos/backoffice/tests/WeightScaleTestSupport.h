#pragma once
// Shared by the scale export's tests: a synchronised database with a few item units, and helpers
// to read files and compare field maps.

#include "WeightScaleExport.h"

#include <CheckoutFixture.h>
#include <Currency.h>
#include <DBTable.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

inline std::string ReadFileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// "KEY|MAP|active|custom" per row, for comparing field maps.
inline std::vector<std::string> RowTexts(const std::vector<TExportFieldRow>& rows) {
  std::vector<std::string> texts;
  for (const TExportFieldRow& row : rows)
    texts.push_back(row.FieldKey + "|" + row.MappingKey + "|" + (row.Active ? "1" : "0") + "|" + row.CustomValue);
  return texts;
}

// Item units of the tests, in the order the item query gives them:
//   0C3  PCS  no barcode         (barcode "0C3")
//   A100 KG   "0555", "2012345678"
//   B200 G    no barcode         (barcode "B200")
//   B200 KG   "20999"
inline void AddScaleItems() {
  TCheckoutFixture::AddItem("B200", "Beef");
  TCheckoutFixture::AddItem("A100", "Ayam & Co");
  TCheckoutFixture::AddItem("0C3", "Cili");
  TCheckoutFixture::Exec("UPDATE " + TDBTable::ST_ITEM + " SET REMARK1 = 'fresh', REMARK2 = 'r2' WHERE CODE = 'A100'");
  TCheckoutFixture::AddUom("B200", "KG", Currency::Parse("1"), true, Currency::Parse("30"));
  TCheckoutFixture::AddUom("B200", "G", Currency::Parse("0.001"), false, Currency::Parse("0.03"));
  TCheckoutFixture::AddUom("A100", "KG", Currency::Parse("1"), true, Currency::Parse("12.345"));
  TCheckoutFixture::AddUom("0C3", "PCS", Currency::Parse("1"), true, Currency::Parse("1.5"));
  TCheckoutFixture::AddBarcode("A100", "KG", "2012345678");
  TCheckoutFixture::AddBarcode("A100", "KG", "0555");
  TCheckoutFixture::AddBarcode("B200", "KG", "20999");
}

inline void RemoveRegistry(const std::string& key) {
  TCheckoutFixture::Exec("DELETE FROM POS_REGISTRY WHERE RNAME = :P1", {key});
}
