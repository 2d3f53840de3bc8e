/*
 * Checks what the refund code reads from the database: the quantities still refundable per bill
 * line, the bills that may not be refunded and the payment methods on offer. Each test inserts its
 * own bills, lines or methods and then calls one of the loading functions. Refunds are stored as
 * documents of type RF with negative quantities that name the bill they belong to, so the
 * remaining quantity is worked out from those rows.
 */
#include "ProcessRefund.Data.h"

#include "BillPaymentsTestDb.h"

#include <gtest/gtest.h>

namespace {

class ProcessRefundDataTest : public TBillPaymentsTest {
protected:
  // Inserts one line of a sale or refund. Refund documents pass a negative quantity and price, and
  // the batch takes part in matching refunds to bill lines.
  static void AddLine(std::int64_t salesId, int seq, const char* item, const char* qty, const char* finalPrice,
                      const std::string& batch = "") {
    TSalesItems line;
    line.SalesId = salesId;
    line.Seq = seq;
    line.ItemCode = item;
    line.Uom = "UNIT";
    line.UomRate = Currency(1);
    line.Qty = Currency::Parse(qty);
    line.FinalPrice = Currency::Parse(finalPrice);
    line.BatchNo = batch;
    TdmShare::InsertSalesItems({line});
  }
  // Keeps the order of the lines, so a comparison checks both the sorting and the quantities.
  static std::vector<int> Caps(const std::vector<TRefundLine>& lines) {
    std::vector<int> caps;
    for (const TRefundLine& line : lines) caps.push_back(line.MaxRefundQty);
    return caps;
  }
};

TEST_F(ProcessRefundDataTest, EarlierRefundsLeaveOnlyTheRestOfTheBillsLines) {
  const std::int64_t bill = AddBill("T01-00001");
  AddLine(bill, 2, "A", "2", "20");
  AddLine(bill, 1, "A", "3", "30");  // the first line in SEQ order takes earlier refunds first
  AddLine(bill, 3, "A", "2", "20", "LOT-9");
  AddLine(bill, 4, "B", "1", "5");
  // Without refunds each line may be returned in full. The values are in SEQ order, not in the
  // order of insertion.
  EXPECT_EQ(Caps(LoadRefundLines(bill, "T01-00001")), (std::vector<int>{3, 2, 2, 1}));

  const std::int64_t first = AddBill("RF-00001", "RF", "T01-00001");
  AddLine(first, 1, "A", "-4", "-40");
  AddLine(first, 2, "B", "-1", "-5");
  const std::int64_t voided = AddBill("RF-00002", "RF", "T01-00001");
  AddLine(voided, 1, "A", "-2", "-20", "LOT-9");
  VoidBill(voided);
  AddLine(AddBill("RF-00003", "RF", "T01-00009"), 1, "A", "-2", "-20", "LOT-9");  // another bill's refund

  const std::vector<TRefundLine> lines = LoadRefundLines(bill, "T01-00001");
  EXPECT_EQ(lines[0].Seq, 1);
  // The 4 returned pieces of A use up the 3 of the first line and 1 of the 2 on the second,
  // leaving 0 and 1. The LOT-9 line keeps its 2, since the refunds naming that batch are voided or
  // belong to another bill. B has nothing left.
  EXPECT_EQ(Caps(lines), (std::vector<int>{0, 1, 2, 0}));
}

TEST_F(ProcessRefundDataTest, VoidedBillsAndRefundDocumentsCannotBeRefunded) {
  const std::int64_t voided = AddBill("T01-00002");
  VoidBill(voided);
  AddBill("T01-00003");
  AddBill("RF-00001", "RF", "T01-00003");
  EXPECT_EQ(RefundRefusal("T01-00002"), "A voided bill cannot be refunded.");
  EXPECT_EQ(RefundRefusal("RF-00001"), "A refund document cannot be refunded.");
  EXPECT_EQ(RefundRefusal("T01-00003"), "");
  // A number with no row in this database gives no refusal, so such a bill can go on to be
  // refunded.
  EXPECT_EQ(RefundRefusal("BO-ONLY-1"), "") << "a bill only the back office holds";
}

TEST_F(ProcessRefundDataTest, MethodsInTheLocalCurrencyDefaultFirst) {
  TCheckoutFixture::Exec("INSERT INTO " + TDBTable::CURRENCY + " (CODE, SELLINGRATE) VALUES ('MYR', 1)");
  TCheckoutFixture::Exec("INSERT INTO " + TDBTable::CURRENCY + " (CODE, SELLINGRATE) VALUES ('USD', 4.2)");
  TCheckoutFixture::Exec("INSERT INTO " + TDBTable::POS_PMMETHOD +
                         " (CODE, DESCRIPTION, CURRENCYCODE, ISDEFAULT, ROUNDING) VALUES "
                         "('CARD', 'Visa card', 'MYR', FALSE, 0)");
  TCheckoutFixture::Exec("INSERT INTO " + TDBTable::POS_PMMETHOD +
                         " (CODE, DESCRIPTION, CURRENCYCODE, ISDEFAULT, ROUNDING) VALUES ('USD', 'Dollar', 'USD', TRUE, 0)");
  TCheckoutFixture::Exec("INSERT INTO " + TDBTable::POS_PMMETHOD +
                         " (CODE, CURRENCYCODE, ISDEFAULT, ROUNDING) VALUES ('CASH', 'MYR', TRUE, 1)");
  const std::vector<TRefundMethod> methods = LoadRefundMethods();
  // The dollar method is left out although it is marked as a default. CASH comes before CARD
  // because it is the default among the rest, and its code stands in for the missing description.
  ASSERT_EQ(methods.size(), 2u);
  EXPECT_EQ(methods[0].Code, "CASH");
  EXPECT_EQ(methods[0].Description, "CASH");
  EXPECT_TRUE(methods[0].Rounding);
  EXPECT_EQ(methods[1].Description, "Visa card");
  EXPECT_FALSE(methods[1].Rounding);
}

}  // namespace
