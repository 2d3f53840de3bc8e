/*
 * Runs the binding over whole sample documents and compares the outcome with independent tools and
 * with itself. Two recursive walkers use the run-time member descriptions: one counts elements and
 * converts values, the other lists values with their paths. Samples are loaded, walked, saved and
 * compared in canonical form, and an invoice built from nothing is checked against its schema.
 * Further tests read the same content under other namespace prefixes and expect the same list. The
 * xmllint command must be on the path.
 */
#include <UBL_CreditNote_2_1.h>
#include <UBL_Invoice_2_1.h>

#include <functional>

#include <libxml/tree.h>

#include "TestSupport.h"

using namespace DataBinding;
namespace fs = std::filesystem;

namespace {

// Reads every member present below `node` through the run-time description, converting each value
// by its type; creates nothing (the options hold no dboAutoCreateNodes). Counts elements visited.
int ReadAll(TDataBindingNode& node) {
  // The node counts itself, so a leaf gives 1 and a parent gives 1 plus the sums of its children.
  int visited = 1;
  for (const TMemberInfo* m : node.GetClassInfo().AllMembers()) {
    switch (m->Kind) {
      case TMemberKind::Single:
        if (auto child = node.GetSingle(*m)) visited += ReadAll(*child);
        break;
      case TMemberKind::List: {
        auto list = std::static_pointer_cast<TDataBindingNodeList>(node.GetListView(*m));
        // A fresh null cursor starts at the first item, and the loop ends when NextItem returns
        // false.
        for (IDataBindingNode e; list->NextItem(e);) visited += ReadAll(*e);
        break;
      }
      case TMemberKind::Value: {
        std::string text = node.GetText();
        switch (m->Type) {
          case TValueType::Float: IsoStrToFloat(text); break;
          case TValueType::Date: IsoStrToDate(text); break;
          case TValueType::Time: IsoStrToTime(text); break;
          case TValueType::Boolean: IsoStrToBool(text); break;
          default: break;
        }
        break;
      }
      case TMemberKind::Attribute: node.GetAttribute(*m); break;
      // Kinds not handled above add nothing to the count, so the total is a lower bound. That is
      // why the caller compares it with a minimum and not an exact number.
      default: break;
    }
  }
  return visited;
}

std::string Canonical(const fs::path& file) {
  int status = 0;
  // Canonical form evens out attribute order, quoting and the spelling of empty elements, so plain
  // string equality then compares content. Run mixes error output into the result, which makes the
  // failure message useful.
  std::string out = UBLTest::Run("xmllint --nonet --c14n " + UBLTest::Quote(file), status);
  EXPECT_EQ(status, 0) << out;
  return out;
}

void ExpectValid(const fs::path& file, const fs::path& schema) {
  int status = 0;
  std::string out =
      UBLTest::Run("xmllint --nonet --noout --schema " + UBLTest::Quote(schema) + " " + UBLTest::Quote(file), status);
  EXPECT_EQ(status, 0) << out;
}

}  // namespace

TEST(UBLExamples, ExamplesLoadAndSaveBackEqual) {
  struct TCase {
    const char* File;
    const char* Schema;
    int MinElements;
  };
  const TCase cases[] = {
      {"UBL-Invoice-2.1-Example.xml", "UBL-Invoice-2.1.xsd", 150},
      {"UBL-Invoice-2.1-Example-Trivial.xml", "UBL-Invoice-2.1.xsd", 10},
      {"UBL-CreditNote-2.1-Example.xml", "UBL-CreditNote-2.1.xsd", 150},
  };
  const fs::path data = UBLTest::SharedData() / "ubl-2.1";
  const fs::path out = UBLTest::TempDir();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    const fs::path source = data / "xml" / c.File, saved = out / c.File;
    IDataBindingNode root;
    // The file name picks the loader. Both results fit the common base pointer, so the steps after
    // it are shared.
    if (std::string(c.File).find("Invoice") != std::string::npos)
      root = UBL_Invoice_2_1::LoadInvoice(source.string(), {});
    else
      root = UBL_CreditNote_2_1::LoadCreditNote(source.string(), {});
    // The walk comes before the save on purpose: if reading changed the tree, the canonical
    // comparison below would show it.
    EXPECT_GE(ReadAll(*root), c.MinElements);
    root->GetXMLDoc()->SaveToFile(saved.string());
    EXPECT_EQ(Canonical(saved), Canonical(source));
    ExpectValid(saved, data / "xsd" / "maindoc" / c.Schema);
  }
}

TEST(UBLExamples, InvoiceBuiltInSchemaOrderValidates) {
  using namespace UBL_Invoice_2_1;
  // Children are appended in the order they are first touched, while the schema demands a fixed
  // sequence. The order of the calls below is therefore part of the test, and moving one can make
  // the file invalid. Attributes may be set at any point.
  auto inv = NewInvoice(dboAutoCreateNodes);
  inv->Get_UBLVersionID()->Set_Value("2.1");
  inv->Get_ID()->Set_Value("INV-1");
  inv->Get_IssueDate()->Set_Value(std::chrono::year(2024) / 3 / 5);
  inv->Get_IssueTime()->Set_Value(std::chrono::hours(9));
  auto code = inv->Get_InvoiceTypeCode();
  code->Set_Value("01");
  code->Set_ListVersionID("1.0");
  inv->Get_Note()->Add()->Set_Value("Thank you");
  inv->Get_DocumentCurrencyCode()->Set_Value("MYR");
  auto supplier = inv->Get_AccountingSupplierParty()->Get_Party();
  supplier->Get_PartyName()->Add()->Get_Name()->Set_Value("Kedai Runcit");
  auto customer = inv->Get_AccountingCustomerParty()->Get_Party();
  customer->Get_PartyName()->Add()->Get_Name()->Set_Value("Ali");
  auto total = inv->Get_LegalMonetaryTotal()->Get_PayableAmount();
  total->Set_CurrencyID("MYR");
  total->Set_Value(10.5);
  auto line = inv->Get_InvoiceLine()->Add();
  line->Get_ID()->Set_Value("1");
  auto qty = line->Get_InvoicedQuantity();
  qty->Set_UnitCode("C62");
  qty->Set_Value(2);
  auto amount = line->Get_LineExtensionAmount();
  amount->Set_CurrencyID("MYR");
  amount->Set_Value(10.5);
  line->Get_Item()->Get_Description()->Add()->Set_Value("Teh tarik");

  const fs::path file = UBLTest::TempDir() / "built.xml";
  inv->GetXMLDoc()->SaveToFile(file.string());
  ExpectValid(file, UBLTest::SharedData() / "ubl-2.1" / "xsd" / "maindoc" / "UBL-Invoice-2.1.xsd");
}

// Both examples declare the aggregate namespace as the default namespace on each
// ClassifiedTaxCategory instead of using "cac:".
TEST(UBLExamples, ClassifiedTaxCategoriesInTheDefaultNamespaceAreReached) {
  const fs::path xml = UBLTest::SharedData() / "ubl-2.1" / "xml";
  const std::vector<std::string> want = {"S 20 VAT", "AA 10 VAT", "AA 10 VAT", "E 0 VAT", "S 20 VAT"};
  // A generic lambda, so that invoice and credit note lines share it. "S 20 VAT" is the category
  // ID, the percent and the tax scheme ID. Nothing is created under empty options, so a category
  // lacking one of these would yield a null pointer here.
  auto describe = [](const auto& categories, std::vector<std::string>& out) {
    for (int i = 0; i < categories->Count(); ++i) {
      auto category = categories->GetChild(i);
      out.push_back(category->Get_ID()->Get_Value() + " " + FloatToIsoStr(category->Get_Percent()->Get_Value()) +
                    " " + category->Get_TaxScheme()->Get_ID()->Get_Value());
    }
  };
  std::vector<std::string> got;
  auto invoice = UBL_Invoice_2_1::LoadInvoice((xml / "UBL-Invoice-2.1-Example.xml").string(), {});
  auto invoiceLines = invoice->Get_InvoiceLine();
  for (int i = 0; i < invoiceLines->Count(); ++i)
    describe(invoiceLines->GetChild(i)->Get_Item()->Get_ClassifiedTaxCategory(), got);
  EXPECT_EQ(got, want);

  got.clear();
  auto note = UBL_CreditNote_2_1::LoadCreditNote((xml / "UBL-CreditNote-2.1-Example.xml").string(), {});
  auto lines = note->Get_CreditNoteLine();
  for (std::shared_ptr<UBL_CommonAggregateComponents_2_1::TXMLCreditNoteLineType> line; lines->GetNextChild(line);)
    describe(line->Get_Item()->Get_ClassifiedTaxCategory(), got);
  EXPECT_EQ(got, want);
}

namespace {
// Every value and attribute that the model reaches below `node`, with its member path, in order.
void Collect(TDataBindingNode& node, const std::string& path, std::vector<std::string>& out) {
  for (const TMemberInfo* m : node.GetClassInfo().AllMembers()) {
    const std::string at = path + "/" + m->Name;
    switch (m->Kind) {
      case TMemberKind::Single:
        if (auto child = node.GetSingle(*m)) Collect(*child, at, out);
        break;
      case TMemberKind::List: {
        // The index goes into the path, so two equal values in different items remain distinct
        // entries and a change of order is noticed.
        auto list = std::static_pointer_cast<TDataBindingNodeList>(node.GetListView(*m));
        int i = 0;
        for (IDataBindingNode e; list->NextItem(e);) Collect(*e, at + "[" + std::to_string(i++) + "]", out);
        break;
      }
      case TMemberKind::Choice: {
        auto choice = std::static_pointer_cast<TDataBindingNodeMultipleList>(node.GetChoiceView(*m));
        // A choice can mix element types, so the local name is added to the path. The prefix is
        // left out because the lists must agree across prefixes.
        for (IDataBindingNode e; choice->GetNextChild(e);) Collect(*e, at + "/" + XmlDom::LocalName(e->GetNode()), out);
        break;
      }
      case TMemberKind::Value: out.push_back(at + "=" + node.GetText()); break;
      case TMemberKind::Attribute:
        // Absent attributes are skipped, as reading one would give the default value and not
        // something from the document.
        if (node.AttributeExists(*m)) out.push_back(at + "=" + node.GetAttribute(*m));
        break;
      case TMemberKind::ValueChild:
        if (node.ChildExists(*m)) out.push_back(at + "=" + node.GetValueChildText(*m));
        break;
      case TMemberKind::Exists: break;
    }
  }
  // Such a node is an element and a list at once. Its items are not among its members, so they are
  // walked separately, and the class kind is what makes the cast valid.
  if (node.GetClassInfo().Kind == TClassKind::ListType) {
    auto& list = static_cast<TDataBindingNodeList&>(node);
    int i = 0;
    for (IDataBindingNode e; list.NextItem(e);) Collect(*e, path + "/" + list.ItemName() + "[" + std::to_string(i++) + "]", out);
  }
}

std::vector<std::string> Values(const IXMLDocument& doc) {
  std::vector<std::string> out;
  Collect(*UBL_Invoice_2_1::GetInvoice(doc, {}), "Invoice", out);
  return out;
}

// The same document with each UBL namespace bound to another prefix.
std::string OtherPrefixes(std::string xml) {
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"cbc", "b"}, {"cac", "a"}, {"ext", "x"}, {"sig", "s1"}, {"sac", "s2"}, {"sbc", "s3"}, {"ds", "d"},
           {"xades", "q"}})
    for (const std::string& mark : {"<" + from + ":", "</" + from + ":", "xmlns:" + from + "="}) {
      // For "<cbc:" the size is 5 and the prefix 3, so substr keeps 5 - 3 - 1 = 1 character, "<";
      // adding "b" and the final ":" gives "<b:". In the same way "xmlns:cbc=" becomes "xmlns:b=".
      const std::string repl = mark.substr(0, mark.size() - from.size() - 1) + to + mark.back();
      // The search goes on behind the replacement, so inserted text is not scanned again.
      for (auto at = xml.find(mark); at != std::string::npos; at = xml.find(mark, at + repl.size()))
        xml.replace(at, mark.size(), repl);
    }
  return xml;
}

// The same document with every prefixed element in its namespace as the default namespace.
std::string DefaultNamespaces(const IXMLDocument& doc) {
  std::function<void(xmlNode*)> walk = [&](xmlNode* node) {
    // The new declaration sits on the element itself and has no prefix, so the element is saved
    // under its bare name with its own xmlns. Elements that had no prefix are left alone.
    if (node->ns && node->ns->prefix) node->ns = xmlNewNs(node, node->ns->href, nullptr);
    for (xmlNode* c = node->children; c; c = c->next)
      if (c->type == XML_ELEMENT_NODE) walk(c);
  };
  walk(doc->DocumentElement());
  return doc->SaveToString();
}
}  // namespace

TEST(UBLExamples, OtherPrefixesReadTheSameValues) {
  const fs::path data = UBLTest::SharedData();
  for (const fs::path& file : {data / "ubl-2.1" / "xml" / "UBL-Invoice-2.1-Example.xml",
                               data / "myinvois-samples" / "1.1-Invoice-MultiLineItem-Sample.xml",
                               data / "myinvois-samples" / "signed" / "one-doc-signed.xml"}) {
    SCOPED_TRACE(file.filename().string());
    const std::string text = UBLTest::ReadFile(file);
    const std::vector<std::string> want = Values(TXMLDocument::LoadFromString(text));
    // Guards against an empty success: if nothing were collected, the comparisons below would hold
    // for two empty lists.
    EXPECT_GT(want.size(), 100u);
    const std::string renamed = OtherPrefixes(text);
    // Confirms that the rewriting took effect; otherwise the same text would be compared with
    // itself.
    ASSERT_EQ(renamed.find("<cbc:"), std::string::npos);
    EXPECT_EQ(Values(TXMLDocument::LoadFromString(renamed)), want);
    const std::string unprefixed = DefaultNamespaces(TXMLDocument::LoadFromString(text));
    ASSERT_EQ(unprefixed.find("<cbc:"), std::string::npos);
    EXPECT_EQ(Values(TXMLDocument::LoadFromString(unprefixed)), want);
  }
}
