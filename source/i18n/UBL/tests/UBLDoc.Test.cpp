/*
 * Checks that TUBLDoc::Sort puts the children of UBL elements into the order their schema
 * declares. Small documents pin down single rules, such as how repeated elements, white space and
 * unknown children are treated and what stays after a failure. The larger tests shuffle real
 * invoices with numbered seeds, sort them, and judge the result by schema validation or against
 * the text before the shuffle. What Sort has learnt about a root name outlives a test, so tests
 * compare LearningRuns with a count taken just before. The helpers change the libxml2 tree
 * directly, below the bindings.
 */
#include <UBLDoc.h>
#include <UBL_CreditNote_2_1.h>
#include <UBL_Invoice_2_1.h>

#include <map>
#include <random>
#include <set>

#include <libxml/tree.h>
#include <libxml/xmlschemas.h>

#include "TestSupport.h"

using namespace DataBinding;
using namespace UBL_Invoice_2_1;
namespace fs = std::filesystem;

namespace {

// Text and comment nodes are included under the names "text" and "comment", which the tables of
// expected children rely on.
std::vector<std::string> ChildNames(XmlNode* node) {
  std::vector<std::string> out;
  for (XmlNode* c : XmlDom::Children(node)) out.push_back(XmlDom::NodeName(c));
  return out;
}

// Two of the namespaces are recognized by a part of their URI, and anything else counts as an
// extension. This is enough for the element members of the invoice root.
std::string PrefixOf(const std::string& uri) {
  if (uri.find("CommonBasic") != std::string::npos) return "cbc:";
  if (uri.find("CommonAggregate") != std::string::npos) return "cac:";
  return "ext:";
}

// Removes comments and blank text at every level. Shuffle leaves an element alone when its first
// child is not an element, so an indented document has to pass through here first.
void StripBlankText(xmlNode* node) {
  for (xmlNode* c = node->children; c;) {
    // The successor is read before the node may be freed, since it could not be read from the node
    // afterwards.
    xmlNode* next = c->next;
    if (c->type == XML_COMMENT_NODE || (c->type == XML_TEXT_NODE && xmlIsBlankNode(c))) {
      xmlUnlinkNode(c);
      xmlFreeNode(c);
    } else if (c->type == XML_ELEMENT_NODE) {
      StripBlankText(c);
    }
    c = next;
  }
}

void Shuffle(xmlNode* node, std::mt19937& random) {
  std::vector<xmlNode*> children;
  for (xmlNode* c = node->children; c; c = c->next) children.push_back(c);
  // The function returns before any recursion, so what lies below an only child, or below an
  // element that starts with text, keeps its order.
  if (children.size() < 2 || children.front()->type != XML_ELEMENT_NODE) return;
  std::shuffle(children.begin(), children.end(), random);
  // All children are detached before the first is added again, so the new list consists of them in
  // the shuffled order.
  for (xmlNode* c : children) xmlUnlinkNode(c);
  for (xmlNode* c : children) {
    xmlAddChild(node, c);
    Shuffle(c, random);
  }
}

// Gives a newly parsed document on each call, because the callers shuffle the tree in place.
IXMLInvoiceType LoadExample() {
  auto doc = TXMLDocument::LoadFromFile((UBLTest::SharedData() / "ubl-2.1" / "xml" / "UBL-Invoice-2.1-Example.xml").string());
  StripBlankText(doc->DocumentElement());
  return GetInvoice(doc, dboAutoCreateNodes);
}

// Keeps one parsed schema for many validations. Parsing can fail and leave a null pointer, so
// Loaded has to be checked before Valid is used.
class TSchema {
public:
  explicit TSchema(const fs::path& xsd) {
    xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(xsd.c_str());
    FSchema = xmlSchemaParse(parser);
    xmlSchemaFreeParserCtxt(parser);
  }
  ~TSchema() { xmlSchemaFree(FSchema); }
  bool Valid(const IXMLDocument& doc) const {
    xmlSchemaValidCtxtPtr ctxt = xmlSchemaNewValidCtxt(FSchema);
    // The empty handler keeps libxml2 from printing the errors; only the return code is of
    // interest.
    xmlSchemaSetValidStructuredErrors(ctxt, [](void*, xmlErrorPtr) {}, nullptr);
    int rc = xmlSchemaValidateDoc(ctxt, doc->Handle());
    xmlSchemaFreeValidCtxt(ctxt);
    // The code is 0 for a valid document, positive for schema errors and -1 for an internal
    // failure, so both kinds of failure count as not valid.
    return rc == 0;
  }
  bool Loaded() const { return FSchema != nullptr; }

private:
  xmlSchemaPtr FSchema;
};

}  // namespace

TEST(UBLDocSort, ChildrenComeOutInDeclaredOrder) {
  auto inv = NewInvoice(dboAutoCreateNodes);
  auto members = inv->GetClassInfo().AllMembers();
  std::vector<std::string> want;
  // Walks the members backwards and creates one element for each, so the document starts out in
  // the reverse of the declared order. Inserting each name at the front of the wanted list turns
  // that list the right way round.
  for (auto it = members.rbegin(); it != members.rend(); ++it) {
    const TMemberInfo& m = **it;
    // The call is made for its effect: with auto-creation on, it adds the missing element. A list
    // view needs AddItem for this, since an empty list has no element of its own.
    if (m.Kind == TMemberKind::Single) inv->GetSingle(m);
    if (m.Kind == TMemberKind::List)
      std::static_pointer_cast<TDataBindingNodeList>(inv->GetListView(m))->AddItem();
    if (m.Kind == TMemberKind::Single || m.Kind == TMemberKind::List)
      want.insert(want.begin(), PrefixOf(m.NameSpace) + m.XmlName);
  }
  // Makes sure the test begins unsorted: InvoiceLine is declared last and was therefore created
  // first.
  ASSERT_EQ(ChildNames(inv->GetNode()).front(), "cac:InvoiceLine");
  TUBLDoc::Sort(inv);
  EXPECT_EQ(ChildNames(inv->GetNode()), want);

  std::string once = inv->GetXMLDoc()->SaveToString();
  // Sorting a sorted document must change nothing.
  TUBLDoc::Sort(inv);
  EXPECT_EQ(inv->GetXMLDoc()->SaveToString(), once);
}

// The elements are created as line, note, line, date, ID. Sorting has to bring the two lines
// together without swapping them, which their IDs 1 and 2 show.
TEST(UBLDocSort, RepeatedElementsGroupAndKeepTheirOrder) {
  auto inv = NewInvoice(dboAutoCreateNodes);
  inv->Get_InvoiceLine()->Add()->Get_ID()->Set_Value("1");
  inv->Get_Note()->Add()->Set_Value("n");
  inv->Get_InvoiceLine()->Add()->Get_ID()->Set_Value("2");
  // The results are dropped because the getters are called only to create the empty elements.
  inv->Get_IssueDate();
  inv->Get_ID();
  TUBLDoc::Sort(inv);
  EXPECT_EQ(ChildNames(inv->GetNode()),
            (std::vector<std::string>{"cbc:ID", "cbc:IssueDate", "cbc:Note", "cac:InvoiceLine", "cac:InvoiceLine"}));
  EXPECT_EQ(inv->Get_InvoiceLine()->GetChild(0)->Get_ID()->Get_Value(), "1");
  EXPECT_EQ(inv->Get_InvoiceLine()->GetChild(1)->Get_ID()->Get_Value(), "2");
}

TEST(UBLDocSort, LearnsOncePerRootName) {
  // Makes sure the invoice order is known before the count is taken, whichever tests ran earlier.
  TUBLDoc::Sort(NewInvoice(dboAutoCreateNodes));
  int runs = TUBLDoc::LearningRuns();
  TUBLDoc::Sort(NewInvoice(dboAutoCreateNodes));
  EXPECT_EQ(TUBLDoc::LearningRuns(), runs);
  auto note = UBL_CreditNote_2_1::NewCreditNote(dboAutoCreateNodes);
  note->Get_CreditNoteLine()->Add();
  note->Get_ID();
  TUBLDoc::Sort(note);
  // The increase by one holds only while no earlier test in the same process has sorted a credit
  // note, so tests that do so belong after this one.
  EXPECT_EQ(TUBLDoc::LearningRuns(), runs + 1);
  EXPECT_EQ(ChildNames(note->GetNode()), (std::vector<std::string>{"cbc:ID", "cac:CreditNoteLine"}));
}

TEST(UBLDocSort, UnknownChildren) {
  const std::string head =
      "<Invoice xmlns='urn:oasis:names:specification:ubl:schema:xsd:Invoice-2' "
      "xmlns:cbc='urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2' "
      "xmlns:cac='urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2' xmlns:x='urn:x'>";
  struct TCase {
    const char* Name;
    const char* Body;
    bool Fails;
    std::vector<std::string> Want;  // the root's children afterwards
  };
  // A root with one child besides blank text needs no order, so even an unknown name passes. With
  // two or more, each must have a known place, and a foreign element, a comment or other text
  // throws. Blank text belongs to the node after it: in the third case the line break before
  // cbc:ID moves to the front with it. Blank text after the last node stays at the end.
  const TCase cases[] = {
      {"lone unknown child stays", "<x:Foo/>", false, {"x:Foo"}},
      {"unknown among two fails, order kept", "<cbc:IssueDate/><x:Foo/><cbc:ID/>", true,
       {"cbc:IssueDate", "x:Foo", "cbc:ID"}},
      {"white-space text moves with the node after it", "<cbc:IssueDate/>\n  <cbc:ID/>", false,
       {"text", "cbc:ID", "cbc:IssueDate"}},
      {"white space after the last node stays last", "\n <cbc:IssueDate/>\n <cbc:ID/>\n", false,
       {"text", "cbc:ID", "text", "cbc:IssueDate", "text"}},
      {"white space beside a lone child needs no lookup", "\n <x:Foo/>\n", false, {"text", "x:Foo", "text"}},
      {"other text fails", "<cbc:IssueDate/>x<cbc:ID/>", true, {"cbc:IssueDate", "text", "cbc:ID"}},
      {"comment fails", "<cbc:IssueDate/><!-- c --><cbc:ID/>", true, {"cbc:IssueDate", "comment", "cbc:ID"}},
      {"unlearnt element keeps its order, descendants sorted",
       "<x:Wrap><cbc:Note/><cbc:ID/><cac:Party><cac:PostalAddress/><cac:PartyName/></cac:Party></x:Wrap>", false,
       {"x:Wrap"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto inv = GetInvoice(TXMLDocument::LoadFromString(head + c.Body + "</Invoice>"), dboAutoCreateNodes);
    // The children are compared after a failure too, so a refused sort must leave them in their
    // old order.
    if (c.Fails)
      EXPECT_THROW(TUBLDoc::Sort(inv), std::out_of_range);
    else
      EXPECT_NO_THROW(TUBLDoc::Sort(inv));
    EXPECT_EQ(ChildNames(inv->GetNode()), c.Want);
  }
  // Index 7 is the last case, the one with x:Wrap; inserting a case before it shifts the index.
  auto inv = GetInvoice(TXMLDocument::LoadFromString(head + cases[7].Body + "</Invoice>"), dboAutoCreateNodes);
  TUBLDoc::Sort(inv);
  XmlNode* wrap = inv->GetNode()->children;
  // The children of x:Wrap keep their order because nothing is known about that element. Sort
  // still goes down through it, so the two children of the known cac:Party below change places.
  EXPECT_EQ(ChildNames(wrap), (std::vector<std::string>{"cbc:Note", "cbc:ID", "cac:Party"}));
  EXPECT_EQ(ChildNames(wrap->last), (std::vector<std::string>{"cac:PartyName", "cac:PostalAddress"}));
}

TEST(UBLDocSort, NeedsAutoCreate) {
  // A null binding is refused with an exception of its own type, apart from the one for missing
  // auto-creation.
  EXPECT_THROW(TUBLDoc::Sort(nullptr), std::invalid_argument);
  auto inv = NewInvoice(dboAutoCreateNodes);
  inv->SetOptions({});
  try {
    TUBLDoc::Sort(inv);
    FAIL();
  } catch (const EXMLDataBindingException& e) {
    EXPECT_STREQ(e.what(), "Root element Invoice not found.");
  }
}

namespace {
bool FailNextCreation = false;
// Works as a factory that fails once on demand. The exchange clears the flag while reading it, so
// the attempt after a failure succeeds without a reset.
IDataBindingNode CreateOrFail() {
  if (std::exchange(FailNextCreation, false)) throw std::runtime_error("creation failed");
  return MakeBinding<TDataBindingNode>();
}
constexpr char Cbc[] = "urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2";
// The last field is the factory, so creating a binding of this class goes through CreateOrFail.
const TClassInfo FlakyChild = {"Test", "Flaky", nullptr, TClassKind::Node, nullptr, 0, nullptr, 0,
                               nullptr, nullptr, nullptr, nullptr, 0, &CreateOrFail};
// ID is declared before Note, and this is the order a successful sort must produce.
const TMemberInfo FlakyMembers[] = {
    {"ID", TMemberKind::Single, TValueType::Node, Cbc, "ID", &UBL_CommonBasicComponents_2_1::TXMLIDType::ClassInfo},
    {"Note", TMemberKind::Single, TValueType::Node, Cbc, "Note", &FlakyChild},
};
const TNameSpaceDecl FlakyDecls[] = {{"", "urn:test"}, {"cbc", Cbc}};
// Each 2 is the length of the table named before it, so a longer table needs its count raised as
// well. The root has the ordinary factory, so the planned failure can only come from its Note
// child.
const TClassInfo FlakyRoot = {"Test", "FlakyRoot", nullptr, TClassKind::Node, FlakyMembers, 2, FlakyDecls, 2,
                              nullptr, nullptr, nullptr, nullptr, 0, &MakeBinding<TDataBindingNode>};
}  // namespace

TEST(UBLDocSort, FailedLearningKeepsNothing) {
  auto doc = TXMLDocument::LoadFromString(std::string("<Flaky xmlns='urn:test' xmlns:cbc='") + Cbc +
                                          "'><cbc:Note/><cbc:ID/></Flaky>");
  auto root = TDataBindingNode::CreateAsRoot(FlakyRoot, doc, "", "urn:test", "Flaky", dboAutoCreateNodes);
  int runs = TUBLDoc::LearningRuns();
  // The flag is set after the root binding exists and is used up by the first Sort. That run must
  // neither count as learning nor move a child, and an order learnt halfway must not be kept. The
  // second run then has to learn everything.
  FailNextCreation = true;
  EXPECT_THROW(TUBLDoc::Sort(root), std::runtime_error);
  EXPECT_EQ(TUBLDoc::LearningRuns(), runs);
  EXPECT_EQ(ChildNames(root->GetNode()), (std::vector<std::string>{"cbc:Note", "cbc:ID"}));
  TUBLDoc::Sort(root);  // learns afresh, fully
  EXPECT_EQ(TUBLDoc::LearningRuns(), runs + 1);
  EXPECT_EQ(ChildNames(root->GetNode()), (std::vector<std::string>{"cbc:ID", "cbc:Note"}));
}

// The seed is the only source of variation and is part of the trace, so a failing order can be
// produced again with the same standard library.
TEST(UBLDocSort, ShuffledExampleInvoicesValidateAfterSort) {
  const fs::path xsd = UBLTest::SharedData() / "ubl-2.1" / "xsd" / "maindoc" / "UBL-Invoice-2.1.xsd";
  TSchema schema(xsd);
  ASSERT_TRUE(schema.Loaded());
  const fs::path dir = UBLTest::TempDir();
  for (unsigned seed = 1; seed <= 200; ++seed) {
    SCOPED_TRACE(seed);
    auto inv = LoadExample();
    std::mt19937 random(seed);
    Shuffle(inv->GetNode(), random);
    TUBLDoc::Sort(inv);
    ASSERT_TRUE(schema.Valid(inv->GetXMLDoc()));
    // Four of the 200 seeds, 50, 100, 150 and 200, also go through a saved file and xmllint.
    if (seed % 50 == 0) {  // and the same check by the command-line validator
      const fs::path file = dir / ("shuffled-" + std::to_string(seed) + ".xml");
      inv->GetXMLDoc()->SaveToFile(file.string());
      int status = 0;
      std::string out = UBLTest::Run("xmllint --nonet --noout --schema " + UBLTest::Quote(xsd) + " " +
                                     UBLTest::Quote(file), status);
      EXPECT_EQ(status, 0) << out;
    }
  }
}

namespace {
// The schema errors xmllint reports per file (by file name), without line numbers. One run
// validates all files against one parse of the schema.
std::map<std::string, std::multiset<std::string>> SchemaErrors(const fs::path& xsd, const std::vector<fs::path>& files) {
  std::string command = "xmllint --nonet --noout --schema " + UBLTest::Quote(xsd);
  std::map<std::string, std::multiset<std::string>> errors;
  for (const auto& f : files) {
    command += " " + UBLTest::Quote(f);
    // The bare index expression creates an empty entry, so a file without errors still appears in
    // the result and can be counted as valid.
    errors[f.filename().string()];
  }
  int status = 0;
  std::istringstream report(UBLTest::Run(command, status));
  for (std::string line; std::getline(report, line);) {
    // An error line has the form "dir/a.xml:12: element ID: ...". The part before the first colon
    // gives the file name and the part from ": element " on is kept, which drops the line number,
    // as sorting changes it. Lines without this marker, such as the closing verdict for a file,
    // are passed over.
    auto at = line.find(": element ");
    if (at == std::string::npos) continue;
    std::string file = fs::path(line.substr(0, line.find(':'))).filename().string();
    errors[file].insert(line.substr(at));
  }
  return errors;
}
}  // namespace

// Some samples carry faults of their own (an amount "abc"; certificate serial numbers longer than
// libxml2's xs:integer accepts): after Sort a sample has exactly the schema errors it had before.
TEST(UBLDocSort, MyInvoisXmlSamplesValidateAfterSort) {
  const fs::path xsd = UBLTest::SharedData() / "ubl-2.1" / "xsd" / "maindoc" / "UBL-Invoice-2.1.xsd";
  const fs::path out = UBLTest::TempDir() / "sorted";
  fs::create_directories(out);
  std::vector<fs::path> originals, sorted;
  int count = 0;
  for (const auto& entry : fs::directory_iterator(UBLTest::SharedData() / "myinvois-samples")) {
    if (entry.path().extension() != ".xml") continue;
    SCOPED_TRACE(entry.path().filename().string());
    auto doc = TXMLDocument::LoadFromFile(entry.path().string());
    StripBlankText(doc->DocumentElement());
    auto inv = GetInvoice(doc, dboAutoCreateNodes);
    // The running count doubles as the seed. The directory order is unspecified, so a sample may
    // meet a different seed on another machine.
    std::mt19937 random(++count);
    Shuffle(inv->GetNode(), random);
    TUBLDoc::Sort(inv);
    doc->SaveToFile((out / entry.path().filename()).string());
    originals.push_back(entry.path());
    sorted.push_back(out / entry.path().filename());
  }
  // Guards against a missing or incomplete sample folder, for which the comparison of errors below
  // could still succeed.
  EXPECT_EQ(count, 22);
  auto before = SchemaErrors(xsd, originals), after = SchemaErrors(xsd, sorted);
  // The two maps can be compared although the files lie in different folders, because the keys are
  // bare file names. The multisets also notice when the same error occurs a different number of
  // times.
  EXPECT_EQ(after, before);
  int valid = 0;
  for (const auto& [file, errors] : after) valid += errors.empty();
  EXPECT_EQ(valid, 12);
}

namespace {
// The type is tested first because xmlIsBlankNode also accepts CDATA sections.
bool IsBlank(const xmlNode* node) { return node->type == XML_TEXT_NODE && xmlIsBlankNode(const_cast<xmlNode*>(node)); }

// Shuffles the children of every element, each together with the white space before it; the white
// space after the last one stays last, and children of one name keep their relative order. The
// content of an extension (a signature) is left alone: the model does not describe its order.
void ShuffleIndented(xmlNode* node, std::mt19937& random) {
  if (XmlDom::LocalName(node) == "ExtensionContent") return;
  // A run is the blank text before a node followed by the node itself. A new run is opened after
  // each node that is not blank, so the last run holds the closing white space or nothing. For a
  // line break, A, a line break, B and a line break the runs are (break, A), (break, B) and the
  // tail (break).
  std::vector<std::vector<xmlNode*>> runs(1);
  for (xmlNode* c = node->children; c; c = c->next) {
    runs.back().push_back(c);
    if (!IsBlank(c)) runs.emplace_back();
  }
  std::vector<xmlNode*> tail = runs.back();
  runs.pop_back();
  // Each remaining run ends with a node that is not blank, so back() has something to return.
  // Content that starts with text or a comment is not shuffled.
  if (runs.size() > 1 && runs.front().back()->type == XML_ELEMENT_NODE) {
    std::map<std::string, std::vector<std::vector<xmlNode*>>> byName;
    for (auto& run : runs) byName[XmlDom::NodeName(run.back())].push_back(run);
    std::shuffle(runs.begin(), runs.end(), random);
    std::map<std::string, size_t> next;
    for (auto& run : runs) {
      const std::string name = XmlDom::NodeName(run.back());
      run = byName[name][next[name]++];
    }
  }
  runs.push_back(tail);
  for (auto& run : runs)
    for (xmlNode* c : run) xmlUnlinkNode(c);
  for (auto& run : runs)
    for (xmlNode* c : run) {
      xmlAddChild(node, c);  // blank text never sits beside other text here, so nothing merges
      // The recursion also enters elements whose own children were not shuffled, so the levels
      // below an only child are reached here, unlike in Shuffle.
      if (c->type == XML_ELEMENT_NODE) ShuffleIndented(c, random);
    }
}

IDataBindingNode Bind(const IXMLDocument& doc) {
  // The whole local name is compared, so a SelfBilledCreditNote does not match and is bound as an
  // invoice, like a DebitNote.
  if (XmlDom::LocalName(doc->DocumentElement()) == "CreditNote")
    return UBL_CreditNote_2_1::GetCreditNote(doc, dboAutoCreateNodes);
  return GetInvoice(doc, dboAutoCreateNodes);
}
}  // namespace

// The samples as published, indented: Sort leaves each one as it was (they are in schema order) and
// valid as before, and puts a bound document back when its children, each with its indentation,
// were shuffled at every level. The model has no DebitNote or SelfBilledCreditNote binding: bound as
// invoices, their root keeps its order and only the common components below it are sorted.
TEST(UBLDocSort, PublishedIndentedSamplesSort) {
  const fs::path data = UBLTest::SharedData(), examples = data / "ubl-2.1" / "xml";
  struct TGroup {
    const char* Schema;
    std::vector<fs::path> Files;
    // Tells whether the root has a binding of its own. Without one, Sort cannot restore a shuffled
    // root, so the shuffling half of the test is left out.
    bool Bound;
  };
  std::vector<TGroup> groups = {
      {"UBL-Invoice-2.1.xsd", {examples / "UBL-Invoice-2.1-Example.xml", examples / "UBL-Invoice-2.1-Example-Trivial.xml"},
       true},
      {"UBL-CreditNote-2.1.xsd", {examples / "UBL-CreditNote-2.1-Example.xml"}, true},
      {"UBL-DebitNote-2.1.xsd", {examples / "UBL-DebitNote-2.1-Example.xml"}, false},
      {"UBL-SelfBilledCreditNote-2.1.xsd", {examples / "UBL-SelfBilledCreditNote-2.1-Example.xml"}, false},
  };
  // Both sample folders join the first group and are validated against the invoice schema.
  for (const fs::path& dir : {data / "myinvois-samples", data / "myinvois-samples" / "signed"})
    for (const auto& entry : fs::directory_iterator(dir))
      if (entry.path().extension() == ".xml") groups[0].Files.push_back(entry.path());

  const fs::path out = UBLTest::TempDir() / "indented";
  fs::create_directories(out);
  unsigned seed = 0, count = 0, valid = 0;
  for (const TGroup& group : groups) {
    std::vector<fs::path> sorted;
    for (const fs::path& file : group.Files) {
      SCOPED_TRACE(file.filename().string());
      auto doc = TXMLDocument::LoadFromFile(file.string());
      // The reference is the loaded document saved again and not the bytes of the file, so
      // differences that come from saving alone do not matter.
      const std::string published = doc->SaveToString();
      EXPECT_NO_THROW(TUBLDoc::Sort(Bind(doc)));
      EXPECT_EQ(doc->SaveToString(), published);
      // Only the file name is kept for the copy, and SchemaErrors uses it as its key, so the
      // samples need distinct names.
      doc->SaveToFile((out / file.filename()).string());
      sorted.push_back(out / file.filename());
      ++count;
      if (!group.Bound) continue;

      auto shuffled = TXMLDocument::LoadFromFile(file.string());
      std::mt19937 random(++seed);
      ShuffleIndented(shuffled->DocumentElement(), random);
      // Proves that the shuffle changed something; otherwise the last comparison would show
      // nothing about Sort.
      EXPECT_NE(shuffled->SaveToString(), published);
      EXPECT_NO_THROW(TUBLDoc::Sort(Bind(shuffled)));
      EXPECT_EQ(shuffled->SaveToString(), published);
    }
    const fs::path xsd = data / "ubl-2.1" / "xsd" / "maindoc" / group.Schema;
    // The sorted files of a group are checked in one run against that group's schema, then
    // compared with the errors of the files as published.
    const auto after = SchemaErrors(xsd, sorted);
    EXPECT_EQ(after, SchemaErrors(xsd, group.Files)) << group.Schema;
    for (const auto& [file, errors] : after) valid += errors.empty();
  }
  EXPECT_EQ(count, 28u);
  EXPECT_EQ(valid, 17u);  // eleven signed samples fail as published (see MyInvoisXmlSamplesValidateAfterSort)
}
