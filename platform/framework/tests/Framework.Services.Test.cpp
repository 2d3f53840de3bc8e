/*
 * Checks three helpers through their public calls: the replaceable text table, the decorator
 * catalog keyed by class name, and Base64. The text table and the catalog outlive a single test,
 * so each test that changes one puts it back before it ends.
 */
#include "Framework.Base64.h"
#include "Framework.Decorator.h"
#include "Framework.Texts.h"

#include <gtest/gtest.h>

using namespace Framework;

namespace {

// Answers every text with its id, so a test can tell which text was used.
class TIdTextTable : public ITextTable {
public:
  std::string Text(TTextId id) const override { return TextIdName(id); }
};

class TCounted : public IDecoratable {
public:
  std::vector<std::string> Marks;
};

}  // namespace

TEST(TextTable, EnglishByDefaultAndReplaceable) {
  EXPECT_EQ(Text(TTextId::NotFound), "Not found");
  EXPECT_STREQ(TextIdName(TTextId::ReqeustHasExpired), "ReqeustHasExpired");
  SetTextTable(std::make_shared<TIdTextTable>());
  EXPECT_EQ(Text(TTextId::InvalidSignature), "InvalidSignature");
  SetTextTable(nullptr);
  EXPECT_EQ(Text(TTextId::NotFound), "Not found");
}

TEST(DecoratorCatalog, AppliesTheDecoratorsOfAClassNameInOrder) {
  TCounted component;
  // Nothing is registered for this name yet, so the call must leave the component untouched.
  TDecoratorFactoryCatalog::CheckDecorate(component, "TIWAppForm");
  EXPECT_TRUE(component.Marks.empty());

  const int a = TDecoratorFactoryCatalog::Register("TIWAppForm", [](IDecoratable& d) {
    dynamic_cast<TCounted&>(d).Marks.push_back("a");
  });
  const int b = TDecoratorFactoryCatalog::Register("TIWAppForm", [](IDecoratable& d) {
    dynamic_cast<TCounted&>(d).Marks.push_back("b");
  });
  // Sits under another class name, so it fails the test if the lookup ever ignores the name.
  const int other = TDecoratorFactoryCatalog::Register("TFrame", [](IDecoratable&) { FAIL(); });
  TDecoratorFactoryCatalog::CheckDecorate(component, "TIWAppForm");
  EXPECT_EQ(component.Marks, (std::vector<std::string>{"a", "b"}));
  // 12345 was not handed out above; removing such a number must do no harm. If a and b were still
  // registered, the next call would raise the count from 2 to 4.
  for (int registration : {a, b, other, 12345}) TDecoratorFactoryCatalog::UnRegister(registration);
  TDecoratorFactoryCatalog::CheckDecorate(component, "TIWAppForm");
  EXPECT_EQ(component.Marks.size(), 2u);
}

TEST(Base64, RoundTripsAndRefusesOtherText) {
  struct TCase { const char* Bytes; const char* Text; };
  // The last case covers bytes above 127 and the "/" sign: ff fe splits into the six-bit groups
  // 63, 63 and 56, giving "//4" and one pad.
  const TCase Cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xff\xfe", "//4="}};
  for (const TCase& c : Cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(Base64Encode(c.Bytes), c.Text);
    EXPECT_EQ(Base64Decode(c.Text), c.Bytes);
  }
  // In order: a pad missing, a lone character that carries only six bits, data after the padding,
  // a blank inside, and a sign outside the alphabet.
  for (const char* bad : {"Zg=", "Z===", "Zg==Zg==", "Zm 9v", "Zm9*"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(Base64Decode(bad), std::invalid_argument);
  }
}
