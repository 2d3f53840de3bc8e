/*
 * Checks the class and member tables behind the generated UBL bindings by walking them directly,
 * without creating or loading a document. Module looks up one entry of the registry by name and
 * Count sorts its classes by kind; the first test compares the result with a fixed table of
 * expected numbers. The other two tests go further into single modules, following base pointers in
 * one and member lists in the other. A change to the generator's input that adds, drops or
 * reclassifies a class shows up here as a changed number.
 */
#include <UBL.Registry.h>

#include <map>

#include "TestSupport.h"

using namespace DataBinding;

namespace {

// Node and Derived share the kind TClassKind::Node and differ in whether the class has a base. The
// six tallies besides Classes are disjoint, so for the kinds listed in Count they add up to it.
struct TCounts {
  int Classes = 0, Node = 0, Derived = 0, List = 0, ListType = 0, Choice = 0, SimpleItem = 0;
};

// The total comes from the module's own ClassCount, the rest from the loop. For UBL_XAdESv132_2_1
// the parts are 34 Node, 2 Derived, 6 List, 14 ListType, 3 Choice and 1 SimpleItem, together 60.
TCounts Count(const UBLRegistry::TModuleInfo& m) {
  TCounts n;
  n.Classes = m.ClassCount;
  for (int i = 0; i < m.ClassCount; ++i) {
    const TClassInfo& c = *m.Classes[i];
    switch (c.Kind) {
      case TClassKind::List: ++n.List; break;
      case TClassKind::ListType: ++n.ListType; break;
      case TClassKind::Choice: ++n.Choice; break;
      case TClassKind::SimpleItem: ++n.SimpleItem; break;
      case TClassKind::Node:
        if (c.Base) ++n.Derived;
        else ++n.Node;
        break;
    }
  }
  return n;
}

// An unknown name throws, so a misspelt row ends the test with the name in the message instead of
// being counted as an empty module.
const UBLRegistry::TModuleInfo& Module(const std::string& name) {
  for (const auto& m : UBLRegistry::Modules())
    if (name == m.Name) return m;
  throw std::runtime_error("no module " + name);
}

}  // namespace

TEST(UBLGenerated, ModuleCounts) {
  struct TCase {
    const char* Module;
    int Globals, Classes, Derived, List, ListType, Choice, SimpleItem;
  };
  // Classes that are neither derived, lists, list types, choices nor simple items are the
  // element-content and simple-content classes.
  const TCase cases[] = {
      {"CCTS_CCT_SchemaModule_2_1", 0, 10, 0, 0, 0, 0, 0},
      {"UBL_UnqualifiedDataTypes_2_1", 0, 20, 16, 0, 0, 0, 0},
      {"UBL_QualifiedDataTypes_2_1", 0, 0, 0, 0, 0, 0, 0},
      {"UBL_CommonBasicComponents_2_1", 873, 873, 873, 0, 0, 0, 0},
      {"UBL_CommonAggregateComponents_2_1", 669, 458, 0, 230, 0, 0, 0},
      {"UBL_CommonExtensionComponents_2_1", 10, 9, 7, 0, 1, 0, 0},
      {"UBL_ExtensionContentDataType_2_1", 0, 1, 0, 0, 0, 0, 0},
      {"UBL_SignatureBasicComponents_2_1", 1, 1, 1, 0, 0, 0, 0},
      {"UBL_SignatureAggregateComponents_2_1", 1, 1, 0, 0, 0, 0, 0},
      {"UBL_CommonSignatureComponents_2_1", 1, 1, 0, 0, 1, 0, 0},
      {"UBL_xmldsig_core_schema_2_1", 21, 26, 0, 2, 5, 1, 1},
      // 50 complex types: 32 with element content, 2 with simple content, 14 list types and the two
      // time-stamp restrictions, derived without members; 3 repeatable choices (the restricted time
      // stamp's choice is its base's).
      {"UBL_XAdESv132_2_1", 37, 60, 2, 6, 14, 3, 1},
      {"UBL_XAdESv141_2_1", 2, 1, 0, 0, 0, 0, 0},
      {"UBL_ApplicationResponse_2_1", 1, 4, 0, 3, 0, 0, 0},
      {"UBL_CreditNote_2_1", 1, 14, 0, 13, 0, 0, 0},
      {"UBL_DespatchAdvice_2_1", 1, 6, 0, 5, 0, 0, 0},
      {"UBL_Invoice_2_1", 1, 14, 0, 13, 0, 0, 0},
      {"UBL_Order_2_1", 1, 14, 0, 13, 0, 0, 0},
      {"UBL_OrderCancellation_2_1", 1, 7, 0, 6, 0, 0, 0},
      {"UBL_OrderChange_2_1", 1, 12, 0, 11, 0, 0, 0},
      {"UBL_OrderResponse_2_1", 1, 13, 0, 12, 0, 0, 0},
  };
  int classes = 0, globals = 0;
  // Equal sizes, together with a successful lookup of each distinct name below, mean the table and
  // the registry hold the same modules. A newly registered module therefore needs a row here.
  ASSERT_EQ(UBLRegistry::Modules().size(), std::size(cases));
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Module);
    const auto& m = Module(c.Module);
    TCounts n = Count(m);
    EXPECT_EQ(m.GlobalElementCount, c.Globals);
    EXPECT_EQ(n.Classes, c.Classes);
    EXPECT_EQ(n.Derived, c.Derived);
    EXPECT_EQ(n.List, c.List);
    EXPECT_EQ(n.ListType, c.ListType);
    EXPECT_EQ(n.Choice, c.Choice);
    EXPECT_EQ(n.SimpleItem, c.SimpleItem);
    classes += n.Classes;
    globals += m.GlobalElementCount;
  }
  // These are the column sums of the table. A corrected row must be matched by a corrected total.
  EXPECT_EQ(globals, 1623);
  EXPECT_EQ(classes, 1545);
  // The table has no column for classes without a base, so three modules pin that remainder: 458 -
  // 230 = 228, 26 - 2 - 5 - 1 - 1 = 17 and 60 - 2 - 6 - 14 - 3 - 1 = 34.
  EXPECT_EQ(Count(Module("UBL_CommonAggregateComponents_2_1")).Node, 228);
  EXPECT_EQ(Count(Module("UBL_xmldsig_core_schema_2_1")).Node, 17);
  EXPECT_EQ(Count(Module("UBL_XAdESv132_2_1")).Node, 34);
}

TEST(UBLGenerated, BasicComponentsSplitByBase) {
  std::map<std::string, int> split;
  const auto& m = Module("UBL_CommonBasicComponents_2_1");
  for (int i = 0; i < m.ClassCount; ++i) {
    const TClassInfo* base = m.Classes[i]->Base;
    // The assertion ends the test on a null base, before the next line would read through it.
    ASSERT_NE(base, nullptr);
    EXPECT_STREQ(base->Module, "UBL_UnqualifiedDataTypes_2_1");
    ++split[base->Name];
  }
  const std::map<std::string, int> want = {
      {"TXMLCodeType", 213},     {"TXMLTextType", 187},   {"TXMLIdentifierType", 108}, {"TXMLAmountType", 68},
      {"TXMLQuantityType", 65},  {"TXMLIndicatorType", 60}, {"TXMLDateType", 54},      {"TXMLTimeType", 31},
      {"TXMLMeasureType", 26},   {"TXMLNameType", 23},    {"TXMLNumericType", 17},     {"TXMLPercentType", 14},
      {"TXMLRateType", 6},       {"TXMLBinaryObjectType", 1}};
  // Comparing whole maps also catches a base type that is not in the list. The wanted numbers add
  // up to 873, the class count of the module.
  EXPECT_EQ(split, want);
}

TEST(UBLGenerated, DescriptionsFollowDeclaredOrder) {
  const auto& inv = Module("UBL_Invoice_2_1");
  const TClassInfo* root = nullptr;
  for (int i = 0; i < inv.ClassCount; ++i)
    if (std::string(inv.Classes[i]->Name) == "TXMLInvoiceType") root = inv.Classes[i];
  ASSERT_NE(root, nullptr);
  std::vector<std::string> elements;
  int singles = 0, lists = 0;
  for (const TMemberInfo* m : root->AllMembers()) {
    // The comma keeps both actions under the one condition. Members of other kinds, such as
    // attributes, are left out, and single and repeated elements go into one list in the order
    // AllMembers gives them.
    if (m->Kind == TMemberKind::Single) ++singles, elements.push_back(m->Name);
    if (m->Kind == TMemberKind::List) ++lists, elements.push_back(m->Name);
  }
  EXPECT_EQ(singles, 35);
  EXPECT_EQ(lists, 19);
  EXPECT_EQ(elements.front(), "UBLExtensions");
  // The position counts single and repeated elements together, so Note is the thirteenth of the 35
  // + 19 = 54 elements.
  EXPECT_EQ(elements[12], "Note");
  EXPECT_EQ(elements.back(), "InvoiceLine");

  // Simple-content classes list Value, then each attribute followed by its Exists companion.
  const auto& cct = Module("CCTS_CCT_SchemaModule_2_1");
  for (int i = 0; i < cct.ClassCount; ++i) {
    if (std::string(cct.Classes[i]->Name) != "TXMLAmountType") continue;
    std::vector<std::string> names;
    for (const TMemberInfo* m : cct.Classes[i]->AllMembers()) names.push_back(m->Name);
    EXPECT_EQ(names, (std::vector<std::string>{"Value", "CurrencyID", "CurrencyIDExists", "CurrencyCodeListVersionID",
                                               "CurrencyCodeListVersionIDExists"}));
  }
}
