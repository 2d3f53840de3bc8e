/*
 * A payment strip has four buttons: the first three follow the payment methods in their order and
 * the fourth is More Payment. Table cases go through BuildPaymentStrip and are compared button by
 * button, and the last checks tie icon numbers to icon names.
 */
#include <PaymentMethodStrip.h>

#include <gtest/gtest.h>

namespace {

TPayment Method(const char* code, const char* name, int type, const char* shortcut = "", bool active = false) {
  TPayment p;
  p.Code = code;
  p.Name = name;
  p.PMType = type;
  p.ShortcutKey = shortcut;
  p.ShortcutActive = active;
  return p;
}

TEST(PaymentMethodStripTest, ButtonsFollowTheMethods) {
  struct TCase {
    const char* Name;
    std::vector<TPayment> Methods;
    std::vector<std::string> Captions;  // four
    std::vector<int> Images;
    std::vector<std::string> Hints;
    std::vector<bool> Active;
  };
  // F5 shows in the caption because its key is active; F9 is set but inactive and stays out. An
  // unused place has icon -1 and is inert, while More Payment stays active even with a single
  // method.
  const std::vector<TCase> cases = {
      {"two methods leave the third blank and inert",
       {Method("CASH", "Cash", 0, "F5", true), Method("VISA", "Card", 1, "F9", false)},
       {"Cash\r\n[F5]", "Card", "", "More Payment"},
       {1, 3, -1, 0},
       {"CASH", "VISA", "", "MORE"},
       {true, true, false, true}},
      {"five methods show the first three",
       {Method("A", "A", 2), Method("B", "B", 3), Method("C", "C", 7), Method("D", "D", 0), Method("E", "E", 0)},
       {"A", "B", "C", "More Payment"},
       {2, 2, 0, 0},
       {"A", "B", "C", "MORE"},
       {true, true, true, true}},
      {"an active key without text shows the name alone",
       {Method("Q", "QR", 4, "", true)},
       {"QR", "", "", "More Payment"},
       {0, -1, -1, 0},
       {"Q", "", "", "MORE"},
       {true, false, false, true}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::vector<TPaymentStripButton> strip = BuildPaymentStrip(c.Methods);
    ASSERT_EQ(strip.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(strip[i].Caption, c.Captions[i]);
      EXPECT_EQ(strip[i].ImageIndex, c.Images[i]);
      EXPECT_EQ(strip[i].Hint, c.Hints[i]);
      EXPECT_EQ(strip[i].Active, c.Active[i]);
      EXPECT_EQ(strip[i].IsMore, i == 3);
    }
  }
  // Type 1 has icon 3 in the table above, so place 3 of the names must be CREDIT_CARD; likewise
  // type 3 leads to place 2 and type 7 to place 0.
  EXPECT_STREQ(PaymentStripIconNames()[std::size_t(PaymentIconIndex(1))], "CREDIT_CARD");
  EXPECT_STREQ(PaymentStripIconNames()[std::size_t(PaymentIconIndex(3))], "EWALLET");
  EXPECT_STREQ(PaymentStripIconNames()[std::size_t(PaymentIconIndex(7))], "MORE_WHITE");
}

}  // namespace
