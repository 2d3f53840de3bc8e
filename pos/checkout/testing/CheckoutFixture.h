#pragma once

#include <Currency.h>
#include <DateTime.h>
#include <DbValue.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// A new database in a private temporary folder, as a synchronised terminal has it: the local tables
// and default rows of every new database, and the 35 versioned master tables under the table stamp
// TableStamp with the columns the program reads (a real data package brings its own). The shared
// connection points at it and TDBTable names the stamped tables until the fixture is destroyed.
// Plain C++ so that benchmarks can use it too; throws the database layer's errors.
class TCheckoutFixture {
public:
  static constexpr const char* TableStamp = "20260101000000";

  TCheckoutFixture();
  ~TCheckoutFixture();
  TCheckoutFixture(const TCheckoutFixture&) = delete;
  TCheckoutFixture& operator=(const TCheckoutFixture&) = delete;

  const std::filesystem::path& Folder() const { return FFolder; }
  std::string DatabasePath() const { return (FFolder / "Kassora-0001.FDB").string(); }

  // Creates another complete set of the versioned tables under `stamp` (14 digits), as a later
  // synchronisation would; TDBTable keeps naming the current set.
  static void CreateTableSet(const std::string& stamp);

  // Runs a statement with the parameters :P1, :P2, ... bound in order (std::monostate is null).
  static void Exec(const std::string& sql, const std::vector<TDbValue>& params = {});
  // Runs one prepared statement per parameter row, all in one transaction (bulk filling).
  static void ExecBatch(const std::string& sql, const std::vector<std::vector<TDbValue>>& rows);

  // Rows of the master tables, with the columns most tests need; everything else null.
  // An active item; an empty tax code stores null.
  static void AddItem(const std::string& code, const std::string& description, const std::string& taxCode = "",
                      bool active = true);
  static void AddUom(const std::string& itemCode, const std::string& uom, Currency rate, bool isBase, Currency refPrice);
  static void AddBarcode(const std::string& itemCode, const std::string& uom, const std::string& barcode);
  static void AddItemCategory(const std::string& itemCode, const std::string& category);
  static void AddTax(const std::string& code, const std::string& rate, std::int32_t taxType, bool inclusive);
  // A price row of TAGTYPE "C" for a customer or a price tag (empty: null).
  static void AddItemPrice(const std::string& itemCode, const std::string& uom, const std::string& customer,
                           const std::string& priceTag, Currency qty, Currency price, int seq,
                           std::optional<TDate> dateFrom = {}, std::optional<TDate> dateTo = {});
  static void AddProfile(std::optional<TDate> sstStartDate);
  static void SetRegistry(const std::string& key, const std::string& value);

private:
  std::filesystem::path FFolder;
};

// "yyyy-mm-dd" of a day, for SQL date literals and parameters.
std::string DateText(TDate day);
