#pragma once

#include <AppSession.h>
#include <CheckoutFixture.h>
#include <DBTable.h>
#include <POSModels.h>
#include <dmShare.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

// A synchronised terminal's database for the tests of voiding and refunding a bill's terminal
// payments: payment methods, bills and payment lines stored as the checkout stores them.
class TBillPaymentsTest : public testing::Test {
protected:
  TBillPaymentsTest() { TAppSession::Current = TDateTimeOffset::FromLocal(MakeDateTime(2026, 12, 15, 10)); }

  static void AddMethod(const std::string& code, int pmType, TPOSPaymentGatewayProvider provider) {
    TCheckoutFixture::Exec("INSERT INTO " + TDBTable::POS_PMMETHOD +
                               " (CODE, PMTYPE, PROVIDER, ISACTIVE) VALUES (:P1, :P2, :P3, TRUE)",
                           {code, std::int64_t(pmType), std::int64_t(static_cast<int>(provider))});
  }
  static void SetMethodProvider(const std::string& code, TPOSPaymentGatewayProvider provider) {
    TCheckoutFixture::Exec("UPDATE " + TDBTable::POS_PMMETHOD + " SET PROVIDER = :P1 WHERE CODE = :P2",
                           {std::int64_t(static_cast<int>(provider)), code});
  }
  static void DeleteMethod(const std::string& code) {
    TCheckoutFixture::Exec("DELETE FROM " + TDBTable::POS_PMMETHOD + " WHERE CODE = :P1", {code});
  }

  // A bill of `type` ("SL" sale, "RF" refund of the bill `refDoc`); returns its key.
  static std::int64_t AddBill(const std::string& docNo, const char* type = "SL", const std::string& refDoc = "") {
    TSales bill;
    bill.DocNo = docNo;
    bill.SType = type;
    bill.RefDoc = refDoc;
    return TdmShare::InsertSales(bill);
  }
  static void VoidBill(std::int64_t salesId) { TdmShare::UpdateVoidSales(salesId, 1, "test"); }

  // One payment line: `provider` as stored ("FIUU", "GKASH", ""), the amount in the method's
  // currency at `rate`; the knock-off is the local amount.
  static void AddPayment(std::int64_t salesId, const std::string& pmCode, const std::string& provider,
                         const std::string& docNo, const char* amount, const std::string& refNo = "",
                         const char* rate = "1") {
    TSalesPayment payment;
    payment.SalesId = salesId;
    payment.PmCode = pmCode;
    payment.Provider = provider;
    payment.DocNo = docNo;
    payment.Amount = payment.ReceivedAmount = Currency::Parse(amount);
    payment.Rate = Currency::Parse(rate);
    payment.KnockOff = RoundToCents(payment.Amount * payment.Rate);
    payment.RefNo = refNo;
    TdmShare::InsertSalesPayments({payment});
  }

  // Runs `call` and returns the text it raised ("" when it raised nothing).
  template <typename TCall>
  static std::string ErrorOf(TCall call) {
    try {
      call();
    } catch (const std::exception& e) {
      return e.what();
    }
    return {};
  }

  TCheckoutFixture Db;
};
