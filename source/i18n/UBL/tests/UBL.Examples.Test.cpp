#include <UBL_CreditNote_2_1.h>
#include <UBL_Invoice_2_1.h>

#include "TestSupport.h"

using namespace DataBinding;
namespace fs = std::filesystem;

namespace {

// Reads every member present below `node` through the run-time description, converting each value
// by its type; creates nothing (the options hold no dboAutoCreateNodes). Counts elements visited.
int ReadAll(TDataBindingNode& node) {
  int visited = 1;
  for (const TMemberInfo* m : node.GetClassInfo().AllMembers()) {
    switch (m->Kind) {
      case TMemberKind::Single:
        if (auto child = node.GetSingle(*m)) visited += ReadAll(*child);
        break;
      case TMemberKind::List: {
        auto list = std::static_pointer_cast<TDataBindingNodeList>(node.GetListView(*m));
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
      default: break;
    }
  }
  return visited;
}

std::string Canonical(const fs::path& file) {
  int status = 0;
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
    if (std::string(c.File).find("Invoice") != std::string::npos)
      root = UBL_Invoice_2_1::LoadInvoice(source.string(), {});
    else
      root = UBL_CreditNote_2_1::LoadCreditNote(source.string(), {});
    EXPECT_GE(ReadAll(*root), c.MinElements);
    root->GetXMLDoc()->SaveToFile(saved.string());
    EXPECT_EQ(Canonical(saved), Canonical(source));
    ExpectValid(saved, data / "xsd" / "maindoc" / c.Schema);
  }
}

TEST(UBLExamples, InvoiceBuiltInSchemaOrderValidates) {
  using namespace UBL_Invoice_2_1;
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
