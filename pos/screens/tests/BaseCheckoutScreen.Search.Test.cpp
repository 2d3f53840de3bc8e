/*
 * Covers what one typed or scanned text can mean at the till: a command on the current line, a
 * weight label, a barcode, a serial number, an item code or a promoter code. Most tests send the
 * text through Scan, where a step that finds no match passes it on until the not-found handling
 * ends the chain. Others call the command parser directly to see whether it claims the text.
 * Dialog answers are queued in the fakes beforehand, and results are read from the cart, the
 * messages and the view.
 */
#include <CheckoutScreenTest.h>

#include <AppSession.h>
#include <UserAccessRight.h>

namespace {

using SearchTest = TCheckoutScreenTest;

const char AppleBarcode[] = "9551000000011";
const char BreadBarcode[] = "9552000000010";

TEST_F(SearchTest, ResolutionChain) {
  // D1 is both a barcode of P01 and an item code, so the resulting line tells which step came
  // first.
  Scan("D1");
  ASSERT_EQ(Cart().RecordCount(), 1);
  EXPECT_EQ(Field(1, "CODE"), "P01") << "a text that is a barcode and an item code goes through the barcode";
  EXPECT_TRUE(Fakes.Calls.empty()) << "no unit dialog";

  Scan("2099999012345");
  EXPECT_EQ(Messages.Texts(), std::vector<std::string>{"Item not found: 2099999012345"})
      << "a label of an unknown item falls through to the barcode step and on";
  EXPECT_EQ(View.Search, "");

  // Several units: the unit dialog in its unit-only form; choosing nothing adds nothing.
  View.Search = "a100";
  // Lower case still finds A100. No answer is queued for the unit dialog, which acts as a cancel:
  // the cart stays at one line and the box is cleared.
  Scan("a100");
  EXPECT_EQ(Fakes.PriceUomModes, std::vector<TPriceUomMode>{TPriceUomMode::SelectUnitOnly});
  EXPECT_EQ(Cart().RecordCount(), 1);
  EXPECT_EQ(View.Search, "");
  Fakes.PriceUomAnswers.push_back({true, "BOX", Currency(28), false});
  Scan("A100");
  ASSERT_EQ(Cart().RecordCount(), 2);
  EXPECT_EQ(Field(2, "UOM"), "BOX");
  // BOX has a key of its own, so its quantity does not mix with apples sold by the piece.
  EXPECT_EQ(KeyTotal("A100|BOX|0|0").ToString(), "1");

  Messages.Messages.clear();
  Scan("PR1");
  EXPECT_EQ(View.Promoter, "PR1");
  EXPECT_TRUE(Messages.Messages.empty()) << "a promoter code changes the promoter silently";
}

TEST_F(SearchTest, WeightLabels) {
  // The label splits into item 2012345, weight 01234 and a final check digit; three decimals make
  // the weight 1.234.
  Scan("2012345012349");
  ASSERT_EQ(Cart().RecordCount(), 1);
  EXPECT_EQ(Field(1, "CODE"), "2012345");
  EXPECT_EQ(Money(1, "QTY").ToString(), "1.234");
  EXPECT_TRUE(Cart().Row(0).AsBoolean("IS_WEIGHT_BARCODE"));
  EXPECT_EQ(View.Totals.ItemQty, "(Qty: 1)");

  TAppSession::QtyDecimals = 2;
  // The weight digits are 00000, so the quantity is 0 and the line is refused with a message.
  Scan("2012345000001");
  EXPECT_EQ(Cart().RecordCount(), 1) << "a weight that rounds to 0 adds no line";
  EXPECT_EQ(Messages.Texts(), std::vector<std::string>{"Invalid quantity."});
}

TEST_F(SearchTest, SerialNumbers) {
  // SN-1 belongs to one item and is resolved directly. SN-9 belongs to two, so the cashier has to
  // choose.
  Fakes.SerialItems = {{"SN-1", {"S1"}}, {"SN-9", {"S1", "P01"}}};
  Scan("SN-1");
  ASSERT_EQ(Cart().RecordCount(), 1);
  EXPECT_EQ(Field(1, "SERIAL_NO"), "SN-1");
  EXPECT_TRUE(Fakes.Calls.empty()) << "a typed serial number needs no serial dialog";

  Scan("SN-1");
  EXPECT_EQ(Messages.Texts(),
            std::vector<std::string>{
                "This serial number is already used by the same item in the cart. Please choose another item."});
  EXPECT_EQ(Cart().RecordCount(), 1);

  // Rewrites the S1 line to hold SN-9, so that one of the two candidate items already uses that
  // serial. The chooser must then be told S1|PCS is taken, while P01 can still be picked.
  Cart().Edit();
  Cart().FieldByName("SERIAL_NO").SetAsString("SN-9");
  Cart().Post();
  Fakes.SerialItemAnswers.push_back(std::string("P01|PCS"));
  Scan("SN-9");
  ASSERT_EQ(Fakes.SerialItemUsedKeys.size(), 1u);
  EXPECT_EQ(Fakes.SerialItemUsedKeys[0], std::vector<std::string>{"S1|PCS"});
  ASSERT_EQ(Cart().RecordCount(), 2);
  EXPECT_EQ(Field(2, "CODE"), "P01");
  EXPECT_EQ(Field(2, "SERIAL_NO"), "SN-9");
}

TEST_F(SearchTest, ItemNotFoundHandling) {
  Scan("NOTHING");
  EXPECT_EQ(Messages.Texts(), std::vector<std::string>{"Item not found: NOTHING"});

  // This mode needs a default custom item as well. Until one is set, the scan ends in a
  // configuration message.
  TAppSession::ItemNotExist = TItemNotExist::UseCustomCode;
  Messages.Messages.clear();
  View.Search = "Odd thing";
  Scan("Odd thing");
  EXPECT_EQ(Messages.Texts(),
            std::vector<std::string>{
                "Default custom item code is not configured. Please set it in account before adding a custom item."});
  EXPECT_EQ(View.Search, "Odd thing") << "the box keeps its text";

  TAppSession::DefaultCustomItem = "CUST";
  Messages.Messages.clear();
  Messages.Answers = {mrYes};
  // The price 12.345 is rounded to 12.35 on the line, so half a cent goes up here.
  Fakes.CustomItemAnswers.push_back(TCustomItemChoice{"Odd thing", Currency::Parse("12.345")});
  Scan("Odd thing");
  EXPECT_EQ(Messages.Texts(), std::vector<std::string>{"Item not found: Odd thing\nAdd this item using a custom code?"});
  ASSERT_EQ(Cart().RecordCount(), 1);
  EXPECT_EQ(Field(1, "DESCRIPTION"), "Odd thing");
  EXPECT_EQ(Money(1, "REF_PRICE").ToString(), "12.35");
  EXPECT_TRUE(Cart().Row(0).AsBoolean("IS_CUSTOM_PRICE"));
  EXPECT_EQ(KeyTotal("CUST|PCS|1|0").ToString(), "1") << "the custom line counts in its key's total";
  // The total must be reduced under the same custom-price key it was added to, or it would remain
  // after the line is gone.
  Controller->DeleteCurrentLine();
  EXPECT_EQ(KeyTotal("CUST|PCS|1|0").ToString(), "0") << "and deleting it takes it off again";
}

// Every command form on a cart of Apple (line 1), Bread (line 2, current).
TEST_F(SearchTest, CommandForms) {
  struct TCase {
    const char* Text;
    const char* Want;  // "CODE:QTY@PRICE/DISCOUNT" of every line, then "#" and the current line
  };
  const TCase cases[] = {
      {"/10%", "A100:1@2.5/|B200:1@4/10%#2"},
      {"*3", "A100:1@2.5/|B200:3@4/#2"},
      {"*0", "A100:1@2.5/#1"},
      {"3*9551000000011", "A100:3@2.5/|B200:1@4/#1"},
      {"2*9553000000019", "A100:1@2.5/|B200:1@4/|P01:2@1/#3"},
      {"0*9551000000011", "B200:1@4/#1"},
      {"+2", "A100:1@2.5/|B200:3@4/#2"},
      {"-1", "A100:1@2.5/#1"},
      {"-0.5", "A100:1@2.5/|B200:0.5@4/#2"},
      {"4.50", "A100:1@2.5/|B200:1@4.5/#2"},
      {"1", "A100:1@2.5/|B200:1@4/#1"},
      {"2*P01", "A100:1@2.5/|B200:1@4/|P01:2@1/#3"},
      {"1.5*p01", "A100:1@2.5/|B200:1@4/|P01:1.5@1/#3"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    // Each command must start from the same two lines, because the one before may have removed or
    // added some.
    TScreensTestCatalogue::ResetBill();
    Scan(AppleBarcode);
    Scan(BreadBarcode);
    EXPECT_TRUE(Controller->ExecuteSearchCommand(c.Text));
    std::string got;
    for (int r = 1; r <= Cart().RecordCount(); ++r)
      got += std::string(r > 1 ? "|" : "") + Field(r, "CODE") + ":" + Money(r, "QTY").ToString() + "@" +
             Money(r, "REF_PRICE").ToString() + "/" + Field(r, "DISCOUNT");
    EXPECT_EQ(got + "#" + std::to_string(Controller->CurrentLineNo()), c.Want);
  }
  // Taking a line to zero is a normal way to remove it, so none of these commands may raise a
  // message.
  EXPECT_TRUE(Messages.Messages.empty());
}

TEST_F(SearchTest, TextsThatAreNotCommands) {
  // An operator without a number, a number without a code and malformed numbers are left to the
  // later steps. 123 is refused too, so a plain number that long is not read as a line jump.
  for (const char* text : {"5*", "/", "123", "*x", "+", "1.2.3", "12a"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(Controller->ParseSearchCommand(text).has_value());
  }
  // Line commands need a cart: on an empty one they go on down the chain.
  EXPECT_FALSE(Controller->ExecuteSearchCommand("*3"));
  EXPECT_FALSE(Controller->ExecuteSearchCommand("2"));
  // "5*" goes on to the barcode and item-code steps as typed.
  Scan("5*");
  EXPECT_EQ(Messages.Texts(), std::vector<std::string>{"Item not found: 5*"});
}

TEST_F(SearchTest, QuantityAndCodeThatMatchNothing) {
  // The command reports the code ZZZ first, and then the end of the chain reports the whole text.
  // With a line in the cart, as further down, only the first message appears.
  Scan("2*ZZZ");
  EXPECT_EQ(Messages.Texts(), (std::vector<std::string>{"Item not found for barcode/code: ZZZ", "Item not found: 2*ZZZ"}))
      << "on an empty cart the text goes on down the chain";
  Scan(AppleBarcode);
  Messages.Messages.clear();
  Scan("2*ZZZ");
  EXPECT_EQ(Messages.Texts(), std::vector<std::string>{"Item not found for barcode/code: ZZZ"});
  EXPECT_EQ(Cart().RecordCount(), 1);
}

TEST_F(SearchTest, NewLinesNeedAPositiveQuantity) {
  // Covers item code and barcode, negative and zero, and 0.0001, which is above zero as typed but
  // too small to survive rounding.
  for (const char* text : {"-5*P01", "0*P01", "-5*9553000000019", "0*9553000000019", "0.0001*P01"}) {
    SCOPED_TRACE(text);
    Messages.Messages.clear();
    Scan(text);
    EXPECT_TRUE(Cart().IsEmpty());
    EXPECT_EQ(Messages.Texts(), std::vector<std::string>{"Invalid quantity."});
    // A refused line must not leave its quantity behind in the key's total.
    EXPECT_EQ(KeyTotal("P01|PCS|0|0").ToString(), "0");
  }
}

TEST_F(SearchTest, LineCommandsAskForRights) {
  Scan(AppleBarcode);
  Rights.Deny({RightId::AllowItemDiscount, RightId::ChangeQuantity});
  Scan("/5%");
  EXPECT_EQ(Rights.Requests, std::vector<std::string>{RightId::AllowItemDiscount});
  EXPECT_EQ(Field(1, "DISCOUNT"), "") << "refused, yet the text is consumed";
  EXPECT_EQ(View.Search, "");
  // Four quantity commands after the one discount make five requests, so each refused attempt asks
  // again.
  for (const char* text : {"*4", "+1", "-1", "4*9551000000011"}) Scan(text);
  EXPECT_EQ(Rights.Requests.size(), 5u);
  EXPECT_EQ(Money(1, "QTY").ToString(), "1");
  // The user's own right stays denied; the supervisor's is what takes the quantity from 1 to 2.
  Rights.AddSupervisor({RightId::ChangeQuantity});
  Scan("+1");
  EXPECT_EQ(Money(1, "QTY").ToString(), "2") << "a supervisor's sign-in lets it through";
}

TEST_F(SearchTest, JumpToLine) {
  Scan(AppleBarcode);
  Scan(BreadBarcode);
  Scan("1");
  EXPECT_EQ(Controller->CurrentLineNo(), 1);
  EXPECT_EQ(View.FocusedRow, 1);
  // One past the last line gives a message with the actual count, whereas 0 below is passed on to
  // the view as row 0.
  Scan("3");
  EXPECT_EQ(Messages.Texts(), std::vector<std::string>{"3 has exceeded the number of records (2)."});
  Scan("0");
  EXPECT_EQ(View.FocusedRow, 0);
}

}  // namespace
