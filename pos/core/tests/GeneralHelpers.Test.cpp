#include "GeneralHelpers.h"
#include "NameTables.h"
#include "POSModels.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

Currency C(const char* text) { return Currency::Parse(text); }

TEST(GeneralHelpers, RoundingsOfMoney) {
  struct TCase { const char* Name; Currency (*Round)(Currency); const char* In; const char* Want; };
  const TCase cases[] = {
      {"cents 1.005 stays below the half", RoundToCents, "1.005", "1.00"},
      {"cents 1.015 stays below the half", RoundToCents, "1.015", "1.01"},
      {"cents 0.015 goes up", RoundToCents, "0.015", "0.02"},
      {"cents 1.235", RoundToCents, "1.235", "1.24"},
      {"cents -1.235", RoundToCents, "-1.235", "-1.24"},
      {"cents half even 0.025", RoundToCentsHalfEven, "0.025", "0.02"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Round(C(c.In)), C(c.Want));
  }
  EXPECT_EQ(RoundTo4Decimals(0.00005), C("0"));
}

TEST(GeneralHelpers, RoundToCashUnitAndRemainder) {
  struct TCase { const char* Amount; const char* Unit; const char* Want; };
  const TCase cases[] = {
      {"10.02", "0.05", "10.00"}, {"10.03", "0.05", "10.05"}, {"10.025", "0.05", "10.00"},
      {"10.075", "0.05", "10.10"}, {"-10.03", "0.05", "-10.05"}, {"1.2345", "0.01", "1.2345"},
      {"7.5", "1", "8"},           {"6.5", "1", "6"},           {"3.33", "0", "3.33"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Amount) + " by " + c.Unit);
    EXPECT_EQ(RoundToCashUnit(C(c.Amount), c.Unit), C(c.Want));
  }
  EXPECT_THROW(RoundToCashUnit(C("1"), "five cents"), EConvertError);

  EXPECT_EQ(CurrencyMod(C("-1.23"), C("0.05")), C("-0.03"));
  EXPECT_EQ(CurrencyMod(C("1.23"), C("0.05")), C("0.03"));
  EXPECT_EQ(CurrencyMod(C("1.20"), C("0.05")), C("0"));  // not 0.05, as a binary quotient would give
  EXPECT_EQ(CurrencyMod(C("-0.3"), C("0.1")), C("0"));
  EXPECT_EQ(CurrencyMod(C("7"), C("-2")), C("1"));
  EXPECT_THROW(CurrencyMod(C("1"), C("0")), std::domain_error);

  EXPECT_EQ(FloorToInt(2.7), 2);
  EXPECT_EQ(FloorToInt(-2.3), -3);
  EXPECT_EQ(FloorToInt(-2.0), -2);
  EXPECT_THROW(FloorToInt(1e19), std::out_of_range);
  EXPECT_THROW(FloorToInt(std::nan("")), std::out_of_range);
}

TEST(GeneralHelpers, MasksKeysAndGuids) {
  struct TMask { const char* Mask; int Want; };
  for (const TMask& c : {TMask{"#,##0.00", 2}, TMask{"0.000;(0.000)", 3}, TMask{"0.00000", 4}, TMask{"0", 0},
                         TMask{"", 0}, TMask{"0.0000000", 4}, TMask{"0;0.00", 0}, TMask{"#.#0x00", 2}}) {
    SCOPED_TRACE(c.Mask);
    EXPECT_EQ(GetMaskDecimals(c.Mask), c.Want);
  }

  EXPECT_EQ(MakeItemUomKey("a100 ", "pcs"), "A100|PCS");
  EXPECT_EQ(MakeItemUomKey("\t x-1", " Box "), "X-1|BOX");

  struct TGuid { const char* Name; const char* Text; bool Want; };
  const TGuid guids[] = {
      {"lower", "2d504e5c-1b8a-4cc9-acad-42e1ae2b74d6", true},
      {"upper", "2D504E5C-1B8A-4CC9-ACAD-42E1AE2B74D6", true},
      {"braces", "{2D504E5C-1B8A-4CC9-ACAD-42E1AE2B74D6}", false},
      {"35 characters", "2D504E5C-1B8A-4CC9-ACAD-42E1AE2B74D", false},
      {"37 characters", "2D504E5C-1B8A-4CC9-ACAD-42E1AE2B74D6A", false},
      {"dash misplaced", "2D504E5C1-B8A-4CC9-ACAD-42E1AE2B74D6", false},
      {"not hex", "2D504E5C-1B8A-4CC9-ACAD-42E1AE2B74DG", false},
  };
  for (const TGuid& c : guids) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(IsGUIDText(c.Text), c.Want);
  }
}

TEST(GeneralHelpers, NameAndFieldTables) {
  EXPECT_EQ(GetPaymentTypeName(0), "Cash");
  EXPECT_EQ(GetPaymentTypeName(3), "E-Wallet (Duitnow)");
  EXPECT_EQ(GetPaymentProviderName(2), "Gkash");
  EXPECT_EQ(GetRoundingName(1), "5 Cent Rounding");
  EXPECT_EQ(GetRoundingUnit(1), "0.05");
  EXPECT_EQ(GetPaymentTypeName(4), "");  // a stored code outside the table shows nothing
  EXPECT_EQ(GetPaymentProviderName(-1), "");

  EXPECT_EQ(GetExportFieldCaption(ScaleFields(), "TARE", "?"), "Tare");
  EXPECT_EQ(GetExportFieldCaption(ScaleFields(), "tare", "?"), "?");  // exact match only
  EXPECT_EQ(GetExportFieldKey(ItemFields(), "Prefix", "?"), "DEPARTMENT");
  EXPECT_EQ(GetExportFieldKey(std::span(ItemFields()).first(3), "Prefix", "?"), "?");

  // Every default mapping joins a scale field to an item field.
  for (const TExportFieldDef& m : DefaultFieldMapping()) {
    SCOPED_TRACE(m.Key);
    EXPECT_NE(GetExportFieldCaption(ScaleFields(), m.Key, ""), "");
    EXPECT_NE(GetExportFieldCaption(ItemFields(), m.Caption, ""), "");
  }
}

TEST(POSModels, ProviderNumbersAndButtonActions) {
  EXPECT_EQ(PaymentProviderFromNumber(2), TPOSPaymentGatewayProvider::pgpGKash);
  EXPECT_EQ(PaymentProviderFromNumber(4), TPOSPaymentGatewayProvider::pgpNotApplicable);
  EXPECT_EQ(PaymentProviderFromNumber(-1), TPOSPaymentGatewayProvider::pgpNotApplicable);

  std::string ran;
  const std::vector<TPosButtonAction> actions = {
      {"MINUS QUANTITY", [&](const TPosButton&) { ran += "minus"; }},
      {"Plus Quantity", [&](const TPosButton& b) { ran += "plus " + b.BValue.ToString(); }},
      {"PLUS QUANTITY", [&](const TPosButton&) { ran += "second"; }},
  };
  TPosButton button;
  button.SysActionName = "  plus quantity ";
  button.BValue = 2;
  EXPECT_TRUE(InvokePosButtonAction(actions, button));
  EXPECT_EQ(ran, "plus 2");
  button.SysActionName = "VOID";
  EXPECT_FALSE(InvokePosButtonAction(actions, button));

  const TExportFieldRow row = TExportFieldRow::Create("LFCODE", "ITEMCODE", true, "0");
  EXPECT_EQ(row.FieldKey, "LFCODE");
  EXPECT_EQ(row.MappingKey, "ITEMCODE");
  EXPECT_TRUE(row.Active);
  EXPECT_EQ(row.CustomValue, "0");
}

}  // namespace
