#pragma once

#include "dmShare.h"

#include <AppSession.h>
#include <DBTable.h>
#include <DbConnection.h>
#include <DbQuery.h>
#include <dmFirebird.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// A new program database (local tables and seed rows) in a private folder, plus the few synchronised
// tables that sales and held bills read, with only the columns read here. The session is set to
// terminal T01, daily numbering with five digits, and the local clock stands at 15 December 2026
// 10:30 until a test moves it.
class TSalesTestDb : public testing::Test {
protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "kassora-sales-XXXXXX").string();
    FFolder = ::mkdtemp(pattern.data());
    TDBTable::Initialize("");
    ConnectDatabase(DatabasePath(), ctEmbedded);
    for (const char* ddl : {
             "CREATE TABLE AR_CUSTOMER (CODE VARCHAR(20) NOT NULL PRIMARY KEY, COMPANYNAME VARCHAR(100), "
             "PRICETAG VARCHAR(20))",
             "CREATE TABLE ST_PRICETAG (CODE VARCHAR(20) NOT NULL PRIMARY KEY, DESCRIPTION VARCHAR(100))",
             "CREATE TABLE ST_ITEM (CODE VARCHAR(30) NOT NULL PRIMARY KEY, DESCRIPTION2 VARCHAR(200), "
             "REMARK1 VARCHAR(200))",
         }) {
      Exec(ddl);
    }
    TAppSession::TerminalCode = "T01";
    TAppSession::RunningNoDigits = 5;
    TAppSession::DocNoFormat = TDocNoFormat::DocNoDaily;
    TAppSession::Current = TDateTimeOffset::FromLocal(MakeDateTime(2026, 12, 15, 10, 30));
    SetClock(MakeDateTime(2026, 12, 15, 10, 30));
  }

  void TearDown() override {
    TdmShare::LocalClock = LocalNow;
    DisconnectDatabase();
    std::error_code ec;
    std::filesystem::remove_all(FFolder, ec);
  }

  std::string DatabasePath() const { return (FFolder / "sales.fdb").string(); }
  static void SetClock(TDateTime at) { TdmShare::LocalClock = [at] { return at; }; }
  static void Exec(const std::string& sql) { GetConnection().ExecSQL(sql); }

  // The first column of the first row, as text ("" for NULL or no row).
  static std::string Scalar(const std::string& sql) {
    TDbQuery q(GetConnection());
    q.SetSQL(sql);
    q.Open();
    return q.Eof() || q.Fields(0).IsNull() ? std::string() : q.Fields(0).AsString();
  }

  static TSales Sale(const char* type = "SL") {
    TSales s;
    s.SType = type;
    s.RecordById = 1;
    s.CustId = "C1";
    s.CtrLogId = 3;
    s.Amount = Currency::Parse("100.00");
    s.DiscAmt = Currency::Parse("5.00");
    s.TaxAmt = Currency::Parse("6.00");
    s.Rounding = Currency::Parse("-0.02");
    s.Tender = Currency::Parse("110.00");
    return s;
  }

  static TSalesItems Line(std::int64_t salesId, int seq, const char* code = "A100") {
    TSalesItems i;
    i.SalesId = salesId;
    i.Seq = seq;
    i.ItemCode = code;
    i.Uom = "PCS";
    i.UomRate = Currency::Parse("1");
    i.UnitPrice = Currency::Parse("12.5");
    i.OriginalPrice = Currency::Parse("12.5");
    i.Qty = Currency::Parse("2");
    i.FinalPrice = Currency::Parse("25.00");
    i.TaxRate = "6%";
    return i;
  }

  std::filesystem::path FFolder;
};
