/*
 * Checks how typed invoice objects read and change the XML tree beneath them. A test makes or
 * loads an invoice, works through its getters and lists, then compares child names, values or
 * saved text with what the tree should hold. The options decide what a getter does when an element
 * is absent: with dboAutoCreateNodes it creates the element, with empty options it returns null
 * and leaves the tree alone. A bare getter call can therefore be a write, and the order of such
 * calls shows in the result.
 */
#include <UBL_Invoice_2_1.h>

#include <sys/stat.h>

#include <libxml/tree.h>

#include "TestSupport.h"

using namespace DataBinding;
using namespace UBL_Invoice_2_1;

namespace {

std::vector<std::string> ChildNames(XmlNode* node) {
  std::vector<std::string> out;
  // Children can also hold text and comment nodes, so only elements are kept and white space
  // cannot upset a comparison.
  for (XmlNode* c : XmlDom::Children(node))
    if (XmlDom::IsElement(c)) out.push_back(XmlDom::NodeName(c));
  return out;
}

std::string RootTag(const IXMLDocument& doc) {
  std::string text = doc->SaveToString();
  // The cut runs up to the first '>' after the name, which works because no namespace name here
  // contains that character. For a root without children the result ends in "/>".
  auto begin = text.find("<Invoice"), end = text.find('>', begin);
  return text.substr(begin, end - begin + 1);
}

}  // namespace

TEST(UBLBinding, NewInvoiceCreatesRootWithNamespacesInOrder) {
  auto inv = NewInvoice(dboAutoCreateNodes);
  // Compared as text, because a comparison of the parsed declarations would not notice a change in
  // their order.
  EXPECT_EQ(RootTag(inv->GetXMLDoc()),
            "<Invoice xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\" "
            "xmlns:ext=\"urn:oasis:names:specification:ubl:schema:xsd:CommonExtensionComponents-2\" "
            "xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\" "
            "xmlns:udt=\"urn:oasis:names:specification:ubl:schema:xsd:UnqualifiedDataTypes-2\" "
            "xmlns:ccts-cct=\"urn:un:unece:uncefact:data:specification:CoreComponentTypeSchemaModule:2\" "
            "xmlns:cac=\"urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2\"/>");
  EXPECT_EQ(XmlDom::NameSpaceURI(inv->GetNode()), "urn:oasis:names:specification:ubl:schema:xsd:Invoice-2");
  EXPECT_EQ(&inv->GetClassInfo(), &TXMLInvoiceType::ClassInfo);
}

TEST(UBLBinding, RootFunctionsWithoutAutoCreateFailOnAnEmptyDocument) {
  try {
    // Empty options forbid creating the root, so the call must throw; FAIL is reached only if it
    // returns.
    NewInvoice({});
    FAIL() << "no error";
  } catch (const EXMLDataBindingException& e) {
    EXPECT_STREQ(e.what(), "Root element Invoice not found.");
  }
  EXPECT_THROW(GetInvoice(TXMLDocument::Create(), {}), EXMLDataBindingException);
}

TEST(UBLBinding, SingleChildIsFoundOrCreatedByOption) {
  auto inv = NewInvoice(dboAutoCreateNodes);
  // The root already exists by now, so switching creation off affects just the child lookups that
  // follow.
  inv->SetOptions({});
  EXPECT_EQ(inv->Get_ID(), nullptr);
  EXPECT_FALSE(inv->Get_IDExists());

  inv->SetOptions(dboAutoCreateNodes);
  auto id = inv->Get_ID();
  ASSERT_NE(id, nullptr);
  EXPECT_EQ(XmlDom::NodeName(id->GetNode()), "cbc:ID");
  EXPECT_EQ(id->Get_Value(), "");
  auto again = inv->Get_ID();
  EXPECT_NE(again, id);  // a new object over the same element
  EXPECT_EQ(again->GetNode(), id->GetNode());
  EXPECT_EQ(ChildNames(inv->GetNode()), std::vector<std::string>{"cbc:ID"});
  EXPECT_TRUE(inv->Get_IDExists());
}

TEST(UBLBinding, ChildrenStandInTheOrderFirstTouched) {
  auto inv = NewInvoice(dboAutoCreateNodes);
  // Called only for its side effect. IssueDate is touched before ID, the reverse of the schema's
  // order, to show that the binding appends and does not sort.
  inv->Get_IssueDate();
  inv->Get_ID();
  // Two elements are created here, but Party goes inside the supplier element, so the root gains
  // one child.
  inv->Get_AccountingSupplierParty()->Get_Party();
  EXPECT_EQ(ChildNames(inv->GetNode()),
            (std::vector<std::string>{"cbc:IssueDate", "cbc:ID", "cac:AccountingSupplierParty"}));
}

TEST(UBLBinding, ListsAddInsertAndWalk) {
  auto inv = NewInvoice(dboAutoCreateNodes);
  auto notes = inv->Get_Note();
  EXPECT_EQ(notes->Count(), 0);
  UBL_CommonBasicComponents_2_1::IXMLNoteType e;
  // A null cursor asks for the first item. With no items the call returns false and the cursor is
  // null afterwards.
  EXPECT_FALSE(notes->GetNextChild(e));
  EXPECT_EQ(e, nullptr);

  notes->Add()->Set_Value("first");
  inv->Get_ID();
  notes->Add()->Set_Value("second");  // after every other child, not after the last item
  EXPECT_EQ(ChildNames(inv->GetNode()), (std::vector<std::string>{"cbc:Note", "cbc:ID", "cbc:Note"}));
  // The children are now Note(first), ID, Note(second). Inserting before item 0 puts "zero" at the
  // front, and a null reference item appends "last" at the end.
  notes->Insert(notes->GetChild(0))->Set_Value("zero");
  notes->Insert(nullptr)->Set_Value("last");
  EXPECT_EQ(notes->Count(), 4);

  std::vector<std::string> forward, backward;
  // Each walk starts from a null cursor, which means the first item going forward and the last one
  // going backward. The call moves the cursor itself, so the loop has no step expression.
  for (e = nullptr; notes->GetNextChild(e);) forward.push_back(e->Get_Value());
  for (e = nullptr; notes->GetPreviousChild(e);) backward.push_back(e->Get_Value());
  EXPECT_EQ(forward, (std::vector<std::string>{"zero", "first", "second", "last"}));
  EXPECT_EQ(backward, (std::vector<std::string>{"last", "second", "first", "zero"}));
  EXPECT_EQ(notes->ToArray().size(), 4u);

  // With four items the valid indexes are 0 to 3, so -1 and 4 are the nearest values outside on
  // either side.
  for (int bad : {-1, 4}) {
    try {
      notes->GetChild(bad);
      FAIL() << bad;
    } catch (const EListError& err) {
      EXPECT_EQ(err.what(), "List index " + std::to_string(bad) + " out of range.");
    }
  }
  // Index 1 is "first". The walk below then removes "second" from inside its own callback, so the
  // loop has to survive losing the item it stands on; "zero" and "last" remain.
  notes->Delete(1);
  notes->LoopOverAllChildren([&](const IDataBindingNode& item) {
    if (item->GetText() == "second") notes->Remove(item);
  });
  forward.clear();
  for (e = nullptr; notes->GetNextChild(e);) forward.push_back(e->Get_Value());
  EXPECT_EQ(forward, (std::vector<std::string>{"zero", "last"}));
  // Before an item that is no longer in the list, or is in another document: appended here.
  auto removed = notes->GetChild(0);
  // This takes out "zero", leaving "last". The object stays usable as an argument because a
  // removed node is kept until its document goes.
  notes->Remove(removed);
  auto other = NewInvoice(dboAutoCreateNodes);
  auto foreign = other->Get_Note()->Add();
  notes->Insert(removed)->Set_Value("after removed");
  notes->Insert(foreign)->Set_Value("after foreign");
  forward.clear();
  for (e = nullptr; notes->GetNextChild(e);) forward.push_back(e->Get_Value());
  EXPECT_EQ(forward, (std::vector<std::string>{"last", "after removed", "after foreign"}));
  // The foreign item served only as a position, so it must still be in its own document.
  EXPECT_EQ(other->Get_Note()->Count(), 1);
  notes->DeleteAll();
  EXPECT_EQ(notes->Count(), 0);
  // DeleteAll takes the list's own items; the ID element between them stays.
  EXPECT_EQ(ChildNames(inv->GetNode()), std::vector<std::string>{"cbc:ID"});
}

TEST(UBLBinding, SharedListClassesServeEachElementApart) {
  auto inv = NewInvoice(dboAutoCreateNodes);
  auto despatch = inv->Get_DespatchDocumentReference();
  auto additional = inv->Get_AdditionalDocumentReference();
  // Both lists have the same C++ type, so the element name has to come from the list object and
  // not from its class. Otherwise the Add below would be counted in both.
  static_assert(std::is_same_v<decltype(despatch), decltype(additional)>);
  despatch->Add();
  EXPECT_EQ(despatch->Count(), 1);
  EXPECT_EQ(additional->Count(), 0);

  inv->Get_TaxTotal()->Add();
  inv->Get_WithholdingTaxTotal()->Add();
  EXPECT_EQ(inv->Get_TaxTotal()->Count(), 1);
  EXPECT_EQ(inv->Get_WithholdingTaxTotal()->Count(), 1);
  EXPECT_EQ(ChildNames(inv->GetNode()),
            (std::vector<std::string>{"cac:DespatchDocumentReference", "cac:TaxTotal", "cac:WithholdingTaxTotal"}));
}

// Items are known by namespace and local name: the prefix a document uses does not matter.
TEST(UBLBinding, ListItemsAreMatchedByNamespace) {
  const std::string invoice = "<Invoice xmlns='urn:oasis:names:specification:ubl:schema:xsd:Invoice-2' ";
  const std::string cbc = "'urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2'";
  struct TCase {
    const char* Name;
    std::string Xml;
    std::vector<std::string> Notes;
  };
  // In the third case the last, unprefixed Note inherits the invoice namespace from the root, so
  // it is no item although its local name fits. In the fourth the prefix is declared on the item
  // itself, so a lookup of the root's declarations alone would miss it.
  const TCase cases[] = {
      {"another namespace under the root's prefix is no item",
       invoice + "xmlns:cbc=" + cbc + " xmlns:x='urn:x'><cbc:Note>a</cbc:Note><x:Note>b</x:Note><cbc:Note>c</cbc:Note>"
                 "</Invoice>",
       {"a", "c"}},
      {"another prefix for the namespace", invoice + "xmlns:cbc=" + cbc + " xmlns:b=" + cbc +
                                               "><cbc:Note>a</cbc:Note><b:Note>b</b:Note></Invoice>",
       {"a", "b"}},
      {"the namespace as the default namespace of the item",
       invoice + "xmlns:cbc=" + cbc + "><cbc:Note>a</cbc:Note><Note xmlns=" + cbc + ">b</Note><Note>c</Note></Invoice>",
       {"a", "b"}},
      {"root binds nothing", invoice + "><a:Note xmlns:a=" + cbc + ">a</a:Note><x:Note xmlns:x='urn:x'>b</x:Note></Invoice>",
       {"a"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto inv = GetInvoice(TXMLDocument::LoadFromString(c.Xml), {});
    std::vector<std::string> notes;
    for (const auto& note : inv->Get_Note()->ToArray()) notes.push_back(note->GetText());
    EXPECT_EQ(notes, c.Notes);
    EXPECT_EQ(inv->Get_Note()->Count(), int(c.Notes.size()));
  }
  // A new item is named by the first prefix the root binds to the item namespace.
  auto inv = GetInvoice(TXMLDocument::LoadFromString(cases[1].Xml), {});
  // The root of this case binds both "cbc" and "b" to the namespace. "First" means first in sorted
  // order, so "b" wins although "cbc" is written earlier.
  EXPECT_EQ(XmlDom::NodeName(inv->Get_Note()->Add()->GetNode()), "b:Note");
  EXPECT_EQ(inv->Get_Note()->Count(), 3);
}

TEST(UBLBinding, DefaultsAndOptionsAreCopiedAtCreation) {
  auto inv = NewInvoice(dboAutoCreateNodes);
  inv->SetDefaultStringValue("n/a");
  // The default must be set before this line. It is handed down as each object is created, from
  // the invoice through the total to the amount.
  auto amount = inv->Get_LegalMonetaryTotal()->Get_PayableAmount();
  EXPECT_EQ(amount->Get_CurrencyID(), "n/a");
  // Reading the default must not write the attribute into the tree.
  EXPECT_FALSE(amount->Get_CurrencyIDExists());

  // Both objects stand over the same ID element but hold their own settings, so the change to one
  // is not seen through the other.
  auto a = inv->Get_ID(), b = inv->Get_ID();
  a->SetDefaultStringValue("changed");
  EXPECT_EQ(b->GetDefaultStringValue(), "n/a");
  inv->SetDefaultStringValue("later");
  EXPECT_EQ(a->GetDefaultStringValue(), "changed");  // earlier objects keep theirs
  EXPECT_EQ(inv->Get_ID()->GetDefaultStringValue(), "later");
}

TEST(UBLBinding, AttributesAreSetInPlaceOrAppended) {
  auto inv = NewInvoice(dboAutoCreateNodes);
  auto amount = inv->Get_LegalMonetaryTotal()->Get_PayableAmount();
  // An empty value still creates the attribute. Setting it again after the second attribute exists
  // shows that the value is replaced in place: currencyID stays first in the saved tag.
  amount->Set_CurrencyID("");
  EXPECT_TRUE(amount->Get_CurrencyIDExists());
  amount->Set_CurrencyCodeListVersionID("2001");
  amount->Set_CurrencyID("MYR");
  amount->Set_Value(12.5);
  std::string text = inv->GetXMLDoc()->SaveToString();
  EXPECT_NE(text.find("<cbc:PayableAmount currencyID=\"MYR\" currencyCodeListVersionID=\"2001\">12.5</cbc:PayableAmount>"),
            std::string::npos)
      << text;
}

TEST(UBLBinding, LoadingFailuresRaise) {
  auto dir = UBLTest::TempDir();
  UBLTest::WriteFile(dir / "broken.xml", "<Invoice><cbc:ID>");
  UBLTest::WriteFile(dir / "empty.xml", "");
  std::filesystem::create_directories(dir / "folder.xml");
  // mkfifo fails if the name exists, so a pipe left by an earlier pass of this test in the same
  // folder is cleared first.
  std::filesystem::remove(dir / "pipe.xml");
  ASSERT_EQ(::mkfifo((dir / "pipe.xml").c_str(), 0600), 0);  // opening it would wait for a writer
  for (const char* name : {"missing.xml", "broken.xml", "empty.xml", "folder.xml", "pipe.xml"}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(LoadInvoice((dir / name).string(), dboAutoCreateNodes), EXMLDOMException);
  }
}

TEST(UBLBinding, OutsideXmlLoadsNoDtdNoEntitiesNoNetwork) {
  auto dir = UBLTest::TempDir();
  UBLTest::WriteFile(dir / "secret.txt", "TOP-SECRET");
  const std::string invoiceOpen =
      "<Invoice xmlns='urn:oasis:names:specification:ubl:schema:xsd:Invoice-2' "
      "xmlns:cbc='urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2'>";

  // A classic entity-expansion bomb.
  std::string laughs = "<!DOCTYPE r [<!ENTITY a 'aaaaaaaaaa'>";
  std::string last = "a";
  // Entity a is 10 characters, and each of the ten entities b to k repeats the one before it ten
  // times. Expanding k would give 10 to the power 11 characters.
  for (char e = 'b'; e <= 'k'; ++e) {
    std::string refs;
    for (int i = 0; i < 10; ++i) refs += "&" + last + ";";
    laughs += std::string("<!ENTITY ") + e + " '" + refs + "'>";
    last = std::string(1, e);
  }
  laughs += "]><r>&k;</r>";
  // One large entity referenced many times: passes libxml2's own expansion checks and is small
  // as a file, but its text runs to a gigabyte.
  std::string wide = "<!DOCTYPE r [<!ENTITY e '" + std::string(50000, 'x') + "'>]><r>", wideAttr = wide + "<r a='";
  // 20000 references to a 50000-character entity make 1,000,000,000 characters when expanded,
  // while the source text is only about 110 KB. One string puts them in element text, the other in
  // an attribute value.
  for (int i = 0; i < 20000; ++i) wide += "&e;", wideAttr += "&e;";
  wide += "</r>";
  wideAttr += "'/></r>";

  struct TCase { const char* Name; std::string Xml; };
  // The secret file exists and is readable, so the file-based cases cannot fail merely because
  // their target is missing.
  const TCase refused[] = {
      {"external entity", "<?xml version='1.0'?><!DOCTYPE Invoice [<!ENTITY x SYSTEM 'file://" +
                              (dir / "secret.txt").string() + "'>]>" + invoiceOpen + "<cbc:ID>&x;</cbc:ID></Invoice>"},
      {"external parameter entity", "<!DOCTYPE r [<!ENTITY % p SYSTEM 'file://" + (dir / "secret.txt").string() +
                                        "'> %p;]><r/>"},
      {"network DTD and entity", "<!DOCTYPE r SYSTEM 'http://127.0.0.1:9/r.dtd' [<!ENTITY x SYSTEM "
                                 "'http://127.0.0.1:9/x'>]><r>&x;</r>"},
      {"billion laughs", laughs},
      {"quadratic blow-up in text", wide},
      {"quadratic blow-up in an attribute", wideAttr},
  };
  // Each text goes through both entry points, since the string and file loaders must refuse the
  // same input.
  for (const TCase& c : refused) {
    SCOPED_TRACE(c.Name);
    EXPECT_THROW(TXMLDocument::LoadFromString(c.Xml), EXMLDOMException);
    UBLTest::WriteFile(dir / "hostile.xml", c.Xml);
    EXPECT_THROW(TXMLDocument::LoadFromFile((dir / "hostile.xml").string()), EXMLDOMException);
  }

  // A document type without declarations loads; nothing is fetched for it.
  auto inv = GetInvoice(TXMLDocument::LoadFromString("<!DOCTYPE Invoice SYSTEM 'file://" +
                                                     (dir / "secret.txt").string() + "'>" + invoiceOpen +
                                                     "<cbc:ID>A&amp;B</cbc:ID></Invoice>"),
                        {});
  // The predefined entity amp needs no declaration, so refusing declared entities must leave it
  // working.
  EXPECT_EQ(inv->Get_ID()->Get_Value(), "A&B");

  std::string deep;
  // With MaxDepth at 256 this nests 266 elements. The text is well formed, so depth is the only
  // ground for refusing it.
  for (int i = 0; i < TXMLDocument::MaxDepth + 10; ++i) deep += "<a>";
  for (int i = 0; i < TXMLDocument::MaxDepth + 10; ++i) deep += "</a>";
  EXPECT_THROW(TXMLDocument::LoadFromString(deep), EXMLDOMException);
}

TEST(UBLBinding, InvoiceRootBindsWhateverRootIsThere) {
  auto file = UBLTest::SharedData() / "ubl-2.1" / "xml" / "UBL-CreditNote-2.1-Example.xml";
  // The root's name is not checked against Invoice. Elements common to both document types, such
  // as ID, are found, and a list of invoice lines is simply empty.
  auto inv = LoadInvoice(file.string(), {});
  EXPECT_EQ(XmlDom::LocalName(inv->GetNode()), "CreditNote");
  EXPECT_EQ(inv->Get_InvoiceLine()->Count(), 0);
  EXPECT_TRUE(inv->Get_IDExists());

  // The text is saved before the lookups of an absent element and compared afterwards, to show
  // that reading under empty options adds nothing.
  auto before = inv->GetXMLDoc()->SaveToString();
  EXPECT_FALSE(inv->Get_DueDateExists());
  EXPECT_EQ(inv->Get_DueDate(), nullptr);
  EXPECT_EQ(inv->GetXMLDoc()->SaveToString(), before);
}

TEST(UBLBinding, ElementsOfAnotherDocumentAreNeverTakenIn) {
  auto file = UBLTest::SharedData() / "ubl-2.1" / "xml" / "UBL-Invoice-2.1-Example.xml";
  auto target = NewInvoice(dboAutoCreateNodes);
  target->Get_ID()->Set_Value("T-1");
  const std::string before = target->GetXMLDoc()->SaveToString();
  {
    auto source = LoadInvoice(file.string(), dboAutoCreateNodes);
    auto lines = source->Get_InvoiceLine()->ToArray();
    ASSERT_FALSE(lines.empty());
    auto own = target->Get_Note()->Add();
    // The target's own note comes first, so the call meets an acceptable item before the foreign
    // one. The append must still throw, and the source must keep all its lines.
    std::vector<IDataBindingNode> mixed{own, lines.front()};
    EXPECT_THROW(target->Get_Note()->AppendFromArray(mixed), EXMLDOMException);
    EXPECT_EQ(source->Get_InvoiceLine()->Count(), int(lines.size()));
    // Removing the note restores the target to its state before the block, which the text
    // comparison after it relies on.
    target->Get_Note()->Delete(own);
  }
  // The source document is gone: nothing of it may be left in the target.
  EXPECT_EQ(target->GetXMLDoc()->SaveToString(), before);
  {
    auto source = LoadInvoice(file.string(), dboAutoCreateNodes);
    int count = source->Get_InvoiceLine()->Count();
    // The item belongs to the source, so the removal acts there even though the target's list is
    // asked: the source loses one line and the target does not change.
    target->Get_InvoiceLine()->Remove(source->Get_InvoiceLine()->GetChild(0));
    EXPECT_EQ(source->Get_InvoiceLine()->Count(), count - 1);
    // A removed item lives as long as its own document, whichever list removed it.
    auto line = source->Get_InvoiceLine()->GetChild(0);
    const std::string id = line->Get_ID()->Get_Value();
    // The new invoice is a temporary and is gone after this statement. The line is still read on
    // the next one, so its node must be held by the source document and not by the list that
    // removed it.
    NewInvoice(dboAutoCreateNodes)->Get_InvoiceLine()->Remove(line);
    EXPECT_EQ(line->Get_ID()->Get_Value(), id);
  }
  EXPECT_EQ(target->GetXMLDoc()->SaveToString(), before);

  // Moving an item to another parent of the same document keeps its namespace declared.
  auto doc = TXMLDocument::LoadFromString(
      "<Invoice xmlns='urn:oasis:names:specification:ubl:schema:xsd:Invoice-2'>"
      "<x:Delivery xmlns:x='urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2' "
      "xmlns:b='urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2'>"
      "<b:Note>moved</b:Note></x:Delivery></Invoice>");
  auto inv = GetInvoice(doc, dboAutoCreateNodes);
  // The literal has no white space between tags, so the first child at each level is an element:
  // Delivery, then Note.
  XmlNode* note = XmlDom::Children(XmlDom::Children(inv->GetNode()).front()).front();
  auto item = TDataBindingNode::TryCreate(UBL_CommonBasicComponents_2_1::TXMLNoteType::ClassInfo, note, *inv);
  std::vector<IDataBindingNode> items{item};
  inv->Get_Note()->AppendFromArray(items);
  // Prefix b was declared on Delivery, which the note has left. Saving and parsing again proves
  // that the declaration is now in scope at the new place; without it the note would not be
  // matched by namespace.
  auto reread = GetInvoice(TXMLDocument::LoadFromString(doc->SaveToString()), {});
  ASSERT_EQ(reread->Get_Note()->Count(), 1);
  EXPECT_EQ(reread->Get_Note()->GetChild(0)->Get_Value(), "moved");
}
