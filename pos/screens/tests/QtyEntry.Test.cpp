/*
 * Quantity text is checked at three points: key by key on the keypad, as a whole when typed into a
 * cell, and when read from the quantity box. An unfinished number such as 12. may stand while keys
 * are typed, but text without a digit is refused once a value is wanted.
 */
#include <QtyEntry.h>

#include <gtest/gtest.h>

namespace {

TEST(QtyEntry, TypingOnTheKeypad) {
  struct TCase {
    const char* Name;
    const char* Text;
    int SelStart, SelEnd;
    char Key;
    const char* Want;  // nullptr: refused
  };
  // SelStart and SelEnd mark the part a key replaces: in 125 with 1 to 3 selected, 9 takes the
  // place of 25 and gives 19. A separator is refused while the text has one, even inside the
  // selection.
  const TCase cases[] = {
      {"digit at the end", "12", 2, 2, '3', "123"},
      {"fourth decimal refused", "1.234", 5, 5, '5', nullptr},
      {"digit before the separator", "1.234", 1, 1, '5', "15.234"},
      {"second separator refused", "1.2", 3, 3, '.', nullptr},
      {"separator replaces the selection", "1.2", 1, 3, '.', nullptr},
      {"first separator", "12", 2, 2, '.', "12."},
      {"selection replaced", "125", 1, 3, '9', "19"},
      {"letter refused", "1", 1, 1, 'a', nullptr},
      {"minus refused", "", 0, 0, '-', nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::optional<std::string> got = TypeQtyKey(c.Text, c.SelStart, c.SelEnd, c.Key, 3);
    if (c.Want) {
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(*got, c.Want);
    } else {
      EXPECT_FALSE(got.has_value());
    }
  }
}

TEST(QtyEntry, TypedCellQuantity) {
  struct TCase {
    const char* Name;
    const char* Text;
    const char* Error;
    const char* Qty;
  };
  const TCase cases[] = {
      {"plain", "2.5", "", "2.5"},
      {"zero", "0", "", "0"},
      {"letter", "2a", "Quantity can contain only digits.", ""},
      {"minus after a digit", "3-", "Quantity can contain only digits.", ""},
      {"two separators", "1.2.3", "Quantity can contain only one decimal separator.", ""},
      {"too many decimals", "1.2345", "Quantity supports a maximum of 3 decimal places.", ""},
      {"separator alone", ".", "Invalid quantity.", ""},
      {"empty", "", "Invalid quantity.", ""},
      {"negative", "-3", "Quantity cannot be negative.", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // 99 is a value no case expects, so an accepted 0 shows that the result was really written.
    Currency qty = Currency(99);
    EXPECT_EQ(ValidateTypedQty(c.Text, 3, qty), c.Error);
    if (*c.Error == 0) EXPECT_EQ(qty, Currency::Parse(c.Qty));
  }
}

TEST(QtyEntry, QtyBoxWithoutANumberIsRefused) {
  EXPECT_FALSE(ParseQtyBox(".").has_value());
  EXPECT_FALSE(ParseQtyBox("").has_value());
  EXPECT_EQ(ParseQtyBox("1.250"), Currency::Parse("1.25"));
}

}  // namespace
