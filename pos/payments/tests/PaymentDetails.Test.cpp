/*
 * Tests the window for viewing and changing one stored payment, with its controller working on a
 * real test database. The fixture creates the currencies, three payment methods and a bill paid
 * with 30 USD. Window() wires the controller to the real load and save functions while counting
 * saves and recording the rights asked for. Stored() reads the row back, so a test can pass it to
 * a window, edit and save, and then compare what the database holds.
 */
#include <PaymentDetails.Controller.h>

#include "BillPaymentsTestDb.h"

#include <DbQuery.h>
#include <HelperFunction.h>
#include <UserAccessRight.h>
#include <testing/MessageRecorder.h>

#include <gtest/gtest.h>

namespace {

Currency M(const char* text) { return Currency::Parse(text); }

class PaymentDetails : public TBillPaymentsTest {
protected:
  PaymentDetails() {
    // The local currency is stored under the code '----' with a rate of 1. Local methods refer to
    // that code, while the USD method uses the rate of 4.7.
    TCheckoutFixture::Exec("INSERT INTO " + TDBTable::CURRENCY + " (CODE, ISOCODE, SELLINGRATE) VALUES ('----', 'MYR', 1)");
    TCheckoutFixture::Exec("INSERT INTO " + TDBTable::CURRENCY + " (CODE, ISOCODE, SELLINGRATE) VALUES ('USD', 'USD', 4.7)");
    AddLocalMethod("CARD", "Visa card", false);
    // CASH has no description, so the list shows its code instead; CARD shows as "Visa card".
    AddLocalMethod("CASH", "", true);
    TCheckoutFixture::Exec("INSERT INTO " + TDBTable::POS_PMMETHOD +
                           " (CODE, DESCRIPTION, CURRENCYCODE, ISACTIVE) VALUES ('USD', 'US dollar', 'USD', TRUE)");
    // The same number as Window()'s default counter, so a window counts as belonging to the
    // current session unless a test passes another one.
    TAppSession::CounterID = 7;
    SalesId = AddBill("CS-0001");
    AddPayment(SalesId, "USD", "", "CS-0001", "30", "R1", "4.7");
  }
  static void AddLocalMethod(const char* code, const char* description, bool isDefault) {
    TCheckoutFixture::Exec("INSERT INTO " + TDBTable::POS_PMMETHOD +
                               " (CODE, DESCRIPTION, CURRENCYCODE, ISDEFAULT, ISACTIVE) VALUES (:P1, :P2, '----', :P3, TRUE)",
                           {std::string(code), std::string(description), isDefault});
  }
  TSalesPayment Stored() {
    auto q = NewQuery();
    // The fixture adds one payment to this bill, so the sales id is enough to find the row.
    q->SetSQL("SELECT AUTOKEY, PMCODE, AMOUNT, RECEIVEDAMOUNT, KNOCKOFF, RATE, REFNO FROM " + TDBTable::SALES_PAYMENT +
              " WHERE SALESID = :ID");
    q->ParamByName("ID").SetInt64(SalesId);
    q->Open();
    TSalesPayment p;
    p.AutoKey = q->FieldByName("AUTOKEY").AsInt64();
    p.PmCode = q->FieldByName("PMCODE").AsString();
    // The description is not a column of this query, so it is filled in by hand for the one method
    // the tests need it for.
    p.Description = p.PmCode == "USD" ? "US dollar" : "";
    p.Amount = q->FieldByName("AMOUNT").AsCurrency();
    p.ReceivedAmount = q->FieldByName("RECEIVEDAMOUNT").AsCurrency();
    p.KnockOff = q->FieldByName("KNOCKOFF").AsCurrency();
    p.Rate = q->FieldByName("RATE").AsCurrency();
    // NULL is turned into a visible marker, because AsString alone could not tell it apart from an
    // empty reference.
    p.RefNo = q->FieldByName("REFNO").IsNull() ? "<null>" : q->FieldByName("REFNO").AsString();
    return p;
  }
  TPaymentDetailsController Window(const TSalesPayment& payment, bool isAPI = false, std::int64_t counter = 7) {
    TPaymentDetailsServices s;
    s.LoadMethods = TdmPaymentDetails::LoadMethods;
    s.SavePayment = [this](const TSalesPayment& p, const std::string& refNo) {
      // The count is raised before the real save runs, so zero means that the controller did not
      // even try.
      ++Saves;
      TdmPaymentDetails::SavePayment(p, refNo);
    };
    s.CheckAccessRight = [this](const std::string& right) {
      Rights.push_back(right);
      return Grant;
    };
    TPaymentDetailsController window(std::move(s), payment, false, isAPI, counter);
    // The methods have to be loaded before a test reads the list or picks from it, so the window
    // is handed out only after Load().
    window.Load();
    return window;
  }

  std::int64_t SalesId = 0;
  int Saves = 0;
  bool Grant = true;
  std::vector<std::string> Rights;
  TMessageRecorder Messages;
};

TEST_F(PaymentDetails, ForeignPaymentSwitchedToLocalCashIsSavedWithItsKnockOff) {
  auto window = Window(Stored());
  // The default method first; the foreign one is not selectable, so it is added as shown.
  EXPECT_EQ(window.ComboItems(), (std::vector<std::string>{"CASH", "Visa card", "US dollar"}));
  EXPECT_EQ(window.AmountText(), "30.00");
  ASSERT_TRUE(window.BeginEdit());
  // The method is found although its code is CASH in upper case. Switching from USD to local
  // converts the amount at the old rate, 30 x 4.7 = 141.00, and sets the rate to 1.
  window.ChooseMethod("cash");
  EXPECT_EQ(window.AmountText(), "141.00");
  EXPECT_EQ(window.RateText(), "1.0000");
  window.Save("R1", "CASH");
  EXPECT_FALSE(window.Editing());
  EXPECT_TRUE(window.OkMeansChanged());

  const TSalesPayment stored = Stored();
  EXPECT_EQ(stored.PmCode, "CASH");
  EXPECT_EQ(stored.Amount, M("141"));
  EXPECT_EQ(stored.ReceivedAmount, M("141"));
  // The knock-off must follow the new amount along with the received amount. Left at its old
  // value, it would no longer match the payment.
  EXPECT_EQ(stored.KnockOff, M("141"));
  EXPECT_EQ(stored.Rate, M("1"));
  EXPECT_EQ(Rights, std::vector<std::string>{RightId::EditTransaction});
}

TEST_F(PaymentDetails, EmptiedReferenceIsStoredAsNullAndNoChangeSavesNothing) {
  auto window = Window(Stored());
  ASSERT_TRUE(window.BeginEdit());
  // The blanks around the reference and its case are ignored, so " r1 " equals the stored R1. With
  // the method also unchanged there is nothing to save.
  window.Save(" r1 ", "US dollar");
  EXPECT_EQ(Messages.Texts(), std::vector<std::string>{"No changes were made."});
  EXPECT_EQ(Saves, 0);
  EXPECT_FALSE(window.OkMeansChanged());

  Grant = false;
  window.Save("", "US dollar");
  EXPECT_EQ(Saves, 0);
  // A refused right leaves the window in edit mode, so the same change can be saved once the right
  // is granted.
  EXPECT_TRUE(window.Editing());
  Grant = true;
  window.Save("", "US dollar");
  EXPECT_EQ(Stored().RefNo, "<null>");
  EXPECT_EQ(Stored().Amount, M("30"));
}

TEST_F(PaymentDetails, BackOfficeSalesAndOtherCounterSessionsAreNotEdited) {
  TSalesPayment fromBackOffice = Stored();
  fromBackOffice.Amount = M("30");
  // The received amount is zero here while the amount is 30, and the window has to show the 30.00.
  fromBackOffice.ReceivedAmount = M("0");
  auto backOffice = Window(fromBackOffice, /*isAPI*/ true, -1);
  EXPECT_FALSE(backOffice.EditPictureVisible());
  EXPECT_EQ(backOffice.AmountText(), "30.00");

  // Counter 6 differs from the session's counter 7, so the edit is refused with a message.
  auto oldSession = Window(Stored(), false, 6);
  EXPECT_FALSE(oldSession.BeginEdit());
  EXPECT_EQ(Messages.Texts().back(), "Editing is not allowed for a new counter session.");

  TSalesPayment gone = Stored();
  // This method is in no table and the payment has no description, so the code itself is added to
  // the end of the list and shown as the selection. Otherwise the window would have nothing to
  // show for the payment.
  gone.PmCode = "VOUCHER";
  gone.Description = "";
  auto missing = Window(gone);
  EXPECT_EQ(missing.ComboItems().back(), "VOUCHER");
  EXPECT_EQ(missing.ComboText(), "VOUCHER");
}

}  // namespace
