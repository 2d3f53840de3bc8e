/*
 * Follows a lookup from its definition to the chosen value. The factory makes definitions by id, a
 * definition supplies rows from a select or a report list, TIWModalLookup renders the dialog, and
 * the controller answers the callbacks of the page. Those callbacks send keys from the browser, so
 * the controller compares them with the rows before it calls the lookup's own callback. The
 * database tests need a current session, which their fixture sets up and frees again.
 */
#include "LookupFixture.h"
#include "ScriptCheck.h"

#include <Common.IW.h>
#include <IWModalLookup.h>
#include <Lookup.IW.h>
#include <Report.LP.IW.h>

#include <BackOfficeFixture.h>
#include <Framework.Session.h>

#include <gtest/gtest.h>

namespace {

// Holds both kinds of quote, a closing script tag, an element with an event handler and, as its
// last three bytes, U+2028, which older JavaScript engines treat as a line end inside a string.
const std::string Hostile = "k\"'</script><img src=x onerror=alert(1)>\xE2\x80\xA8";

// A type of its own, so that the dynamic_cast below can tell which class the factory made.
class TCountry : public TTestLookup {};

// A definition that takes its rows from its own select. The key is in lower case because the rows
// carry lower-case names, although the select asks for ReportName. The condition on ReportKind
// leaves three of the fixture's four reports.
class TOwnSQL : public TIWLookupProp_SQL {
public:
  std::string KeyField() const override { return "reportname"; }
  std::shared_ptr<DataTable::Init::TDataTableInit> NewTableInit() const override {
    return std::make_shared<DataTable::Init::TDataTableInit>(TableID());
  }
  Framework::TSqlPart NewSQLClause() const override {
    auto select = std::make_shared<Framework::TSQLSelectClause>();
    select->AddColumn("ReportName");
    select->AddFrom(std::make_shared<Framework::TSQLTableClause>("SY_REPORT"));
    select->SetWhere(std::make_shared<Framework::TSQLComparisonPredicate>(
        Framework::Column("ReportKind"), Framework::TSQLComparison::Equal, Framework::Value(Framework::TValueString("Sale"))));
    return select;
  }
};

// Has no condition and sorts by name, so its result differs from that of TOwnSQL in both count and
// first row.
class TAllReports : public Framework::IClauseFactory {
public:
  Framework::TSqlPart NewClause() const override {
    auto select = std::make_shared<Framework::TSQLSelectClause>();
    select->AddColumn("ReportName");
    select->AddFrom(std::make_shared<Framework::TSQLTableClause>("SY_REPORT"));
    select->AddOrderBy(Framework::Column("ReportName"));
    return select;
  }
};

// The catalog is static and would carry registrations into later tests; a destructor releases it
// even when an ASSERT leaves the test early.
struct TFactoryGuard {
  ~TFactoryGuard() { TIWLookupPropFactory::ReleaseCatalog(); }
};

}  // namespace

TEST(LookupPropFactory, MakesFreshDefinitionsByExactIdAndKeepsEarlierPairsOnADuplicate) {
  TFactoryGuard guard;
  TIWLookupPropFactory::Register({"Country.LP.IW"}, {IWLookupPropClassOf<TCountry>()});
  std::unique_ptr<TIWLookupProp> a = TIWLookupPropFactory::New("Country.LP.IW");
  std::unique_ptr<TIWLookupProp> b = TIWLookupPropFactory::New("Country.LP.IW");
  ASSERT_NE(dynamic_cast<TCountry*>(a.get()), nullptr);
  EXPECT_NE(a.get(), b.get());
  EXPECT_EQ(a->TableID(), "tbLookup");
  // Repeated calls must return the same object, or parameters set through one call would be lost
  // to the next.
  EXPECT_EQ(a->Params(), a->Params());
  EXPECT_EQ(a->Params()->Count(), 0);

  // A try block is used because the message is checked as well as the type; ids must match in
  // letter case.
  try {
    TIWLookupPropFactory::New("country.LP.IW");
    FAIL() << "an id in other letter case was found";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "IWLookupProp (country.LP.IW) not found.");
  }
  // The pairs are registered in order up to the duplicate: "A" stays, the second pair throws, and
  // "B" is never reached.
  EXPECT_THROW(TIWLookupPropFactory::Register({"A", "Country.LP.IW", "B"}, {IWLookupPropClassOf<TCountry>(),
                                               IWLookupPropClassOf<TCountry>(), IWLookupPropClassOf<TCountry>()}),
               std::invalid_argument);
  EXPECT_NO_THROW(TIWLookupPropFactory::New("A"));
  EXPECT_THROW(TIWLookupPropFactory::New("B"), std::runtime_error);
  // One id without a class: the two lists must have the same length.
  EXPECT_THROW(TIWLookupPropFactory::Register({"C"}, {}), EIWAssertion);
  // An unknown id is skipped without an error, and "A" after it is still removed.
  TIWLookupPropFactory::UnRegister({"never registered", "A"});
  EXPECT_THROW(TIWLookupPropFactory::New("A"), std::runtime_error);
  EXPECT_NO_THROW(TIWLookupPropFactory::New("Country.LP.IW"));
}

class LookupDatabase : public ::testing::Test {
protected:
  void SetUp() override {
    auto conn = std::shared_ptr<Framework::TDBConnection>(Fixture.Connect());
    for (const char* name : {"Receipt", "Invoice", "Delivery note"})
      conn->Execute(Framework::TSqlText{std::string("INSERT INTO SY_REPORT (ReportName, ReportKind) VALUES ('") + name + "', 'Sale')", {}});
    conn->Execute(Framework::TSqlText{"INSERT INTO SY_REPORT (ReportName, ReportKind) VALUES ('Stock list', 'Stock')", {}});
    auto session = Framework::TAppSessionFactory::New();
    Framework::SetupSessionWithoutLogon(*session, conn);
    Framework::SetCurrentSession(session);
  }
  // TearDown runs before the members are destroyed, so the session is released while Fixture still
  // exists.
  void TearDown() override { Framework::FreeCurrentSession(); }

  TBackOfficeFixture Fixture;
};

TEST_F(LookupDatabase, RowsOfSelectAndReportDefinitions) {
  auto own = NewLookupProp<TOwnSQL>();
  EXPECT_EQ(LookupRows(*own).dump(),
            R"([{"reportname":"Receipt"},{"reportname":"Invoice"},{"reportname":"Delivery note"}])");
  // The factory's clause takes the place of NewSQLClause, which raises the count from 3 to 4 and
  // puts "Delivery note" first.
  own->SetClauseFactory(std::make_shared<TAllReports>());
  EXPECT_EQ(LookupRows(*own).size(), 4u);
  EXPECT_EQ(LookupRows(*own)[0]["reportname"], "Delivery note");

  auto reports = NewLookupProp<TIWLP_Report>();
  EXPECT_EQ(LookupRows(*reports).dump(), "[]");
  reports->SetReportList({{"Receipt", 1, ""}, {"Invoice", 2, ""}, {"Stock list", 3, ""}});
  // The index is the position in the list, counted from 0, and not the 1, 2 and 3 given with the
  // reports.
  EXPECT_EQ(LookupRows(*reports).dump(),
            R"([{"reportindex":0,"reportname":"Receipt"},{"reportindex":1,"reportname":"Invoice"},)"
            R"({"reportindex":2,"reportname":"Stock list"}])");
  const auto ds = reports->DS();
  EXPECT_EQ(ds->FieldByName("ReportName").Size(), 100);
  EXPECT_EQ(reports->KeyField(), "reportindex");
  EXPECT_EQ(reports->Title(), "Select Report");
  const auto init = reports->NewTableInit();
  // The key reportindex is in the rows but gets no column, so the user sees only the name.
  ASSERT_EQ(init->Columns.size(), 1u);
  EXPECT_EQ(init->Columns[0].Caption, "Report Name");
  EXPECT_EQ(init->Columns[0].Data, "reportname");
  EXPECT_EQ(init->Columns[0].ColumnClass, "all");
}

TEST(ModalLookup, MarkupEscapesTitleKeyAndIdsAndEveryScriptParses) {
  struct TCase { const char* Name; bool Multi; bool Scanner; };
  const TCase Cases[] = {{"single", false, false}, {"multiple", true, false}, {"single with scanner", false, true}};
  for (const TCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    TTestLookup prop;
    prop.AfterConstruction();
    prop.Key = Hostile;
    prop.TitleText = Hostile;
    prop.Scanner = c.Scanner;
    TIWModalLookup lookup(nullptr, "EDT\"x", prop);
    lookup.MultiLookup = c.Multi;
    // Building the lookup adds its id to the table id, so several dialogs can share a page. The
    // property keeps the raw quote; encoding happens when the markup is written.
    EXPECT_EQ(prop.TableID(), "tbLookup-EDT\"x");
    EXPECT_EQ(lookup.ModalID(), "modal-EDT\"x");
    const std::string html = lookup.GenerateModal();
    EXPECT_NE(html.find("<h3 class=\"modal-title\">k\"'&lt;/script&gt;&lt;img src=x onerror=alert(1)&gt;"), std::string::npos);
    EXPECT_NE(html.find("id=\"modal-EDT&quot;x\""), std::string::npos);
    EXPECT_EQ(html.find("<img"), std::string::npos);
    EXPECT_EQ(html.find("onerror=alert(1)>"), std::string::npos);
    const std::vector<std::string> scripts = ScriptsOf(html);
    // Multiple choice brings a second script and the Continue button; single choice has neither.
    ASSERT_EQ(scripts.size(), c.Multi ? 2u : 1u);
    for (const std::string& script : scripts) EXPECT_TRUE(ParsesAsScript(script));
    EXPECT_EQ(html.find("Continue") != std::string::npos, c.Multi);
    EXPECT_EQ(html.find("Html5QrcodeScanner(\"QRScanner-EDT\\\"x\"") != std::string::npos, c.Scanner);
    EXPECT_EQ(html.find("dt-search") != std::string::npos, c.Scanner);
    if (c.Scanner) {
      // The rejected text is the title's plain text, never its markup.
      EXPECT_NE(html.find("titleText: \"Invalid k\\\"\\u0027\\u003C/script"), std::string::npos);
      // SweetAlert2 renders title as HTML but titleText as plain text, so the title option must
      // not be used here.
      EXPECT_EQ(html.find("Swal.fire({title:"), std::string::npos);
    }
  }
}

class LookupController : public ::testing::Test {
protected:
  TIWModalLookup& NewLookup(const std::string& id, TTestLookup& prop) {
    prop.AfterConstruction();
    auto& lookup = Page.Make<TIWModalLookup>(&Page, id, prop);
    // The id is captured by value because the parameter may be gone when the callback runs.
    // Choices are recorded as "id:value", and multiple ones with a comma after each value, as in
    // "A:9,7,8,".
    lookup.Callback = [this, id](const std::string& v) { Chosen.push_back(id + ":" + v); };
    lookup.CallbackMulti = [this, id](const std::vector<std::string>& values) {
      std::string joined;
      for (const std::string& v : values) joined += v + ",";
      Chosen.push_back(id + ":" + joined);
    };
    return lookup;
  }
  std::string Call(const std::string& name, const TIWParams& params = {}) {
    // Cleared first, so that an answer left by an earlier call cannot pass for this one.
    Page.CallbackResponse.clear();
    Page.DispatchCallback(name, params);
    return Page.CallbackResponse;
  }
  // Taking the scripts also empties the queue, so each call returns what was added since the last
  // one.
  std::string Scripts() {
    std::string all;
    for (const std::string& s : Page.TakePendingScripts()) all += s;
    return all;
  }

  TIWAppForm Page;
  TTestLookup PropA, PropB;
  std::vector<std::string> Chosen;
};

TEST_F(LookupController, ServesTheLookupOpenedLastWithOneControllerPerPage) {
  // Without rows, A's answer cannot be confused with B's, which shows which lookup is being
  // served.
  PropA.Rows.clear();
  TIWModalLookup& a = NewLookup("A", PropA);
  TIWModalLookup& b = NewLookup("B", PropB);
  TIWModalLookupController& first = TIWModalLookupController::New(&Page, a);
  first.Show(true);
  EXPECT_EQ(Scripts(), "$(\"#modal-A .modal-title\").text(\"Customers\");$(\"#modal-A\").modal(\"show\");");
  EXPECT_EQ(Call("GetDataLookup"), R"({"data":[]})");

  // A second call returns the controller the page already has and points it at b; the same
  // callback names now reach B.
  EXPECT_EQ(&TIWModalLookupController::New(&Page, b), &first);
  EXPECT_EQ(Page.FindComponent("IWModalLookupController"), &first);
  EXPECT_EQ(Call("GetDataLookup"),
            R"({"data":[{"id":7,"code":"C01","name":"Harbour Café"},{"id":8,"code":"C02","name":"North Bakery"},)"
            R"({"id":9,"code":"C03","name":"Old Mill"}]})");
  // No ValuesProvider is set, so nothing is preselected.
  EXPECT_EQ(Call("GetValueMultiLookup"), "[]");
  Call("SetValueLookup", {{"code", "C02"}});
  EXPECT_EQ(Chosen, std::vector<std::string>{"B:C02"});
  EXPECT_EQ(Scripts(), "$(\"#modal-B .modal-title\").text(\"Customers\");$(\"#modal-B\").modal(\"hide\");");

  TIWAppForm notAPage;
  TWebComponent frame(&notAPage);
  // The owner must be the form itself; a component is refused even though a form owns it.
  EXPECT_THROW(TIWModalLookupController::New(&frame, a), EIWAssertion);
}

TEST_F(LookupController, TakesOnlyKeysTheRowsOfferAndLeavesTheDialogOpenOtherwise) {
  PropA.Key = "id";
  TIWModalLookup& a = NewLookup("A", PropA);
  a.MultiLookup = true;
  a.ValuesProvider = [] { return std::vector<std::string>{"7", "9"}; };
  TIWModalLookupController::New(&Page, a);
  EXPECT_EQ(Call("GetValueMultiLookup"), R"(["7","9"])");

  struct TCase { const char* Name; const char* Callback; const char* Value; const char* Want; };
  // A null Want means the call must be refused. One absent key rejects the whole choice: [7, 10]
  // does not select 7. Keys are compared as text, so 9 and "7" both match numeric ids, and the
  // order sent is kept.
  const TCase Cases[] = {
      {"single, absent key", "SetValueLookup", "10", nullptr},
      {"single, empty key", "SetValueLookup", "", nullptr},
      {"multiple, one absent key", "SetValueMultiLookup", "[7, 10]", nullptr},
      {"multiple, text and numbers", "SetValueMultiLookup", R"([9, "7", 8])", "A:9,7,8,"},
      {"single, number as text", "SetValueLookup", "8", "A:8"},
  };
  for (const TCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    Chosen.clear();
    Scripts();
    if (c.Want) {
      Call(c.Callback, {{"id", c.Value}});
      EXPECT_EQ(Chosen, std::vector<std::string>{c.Want});
      EXPECT_NE(Scripts().find(".modal(\"hide\")"), std::string::npos);
    } else {
      EXPECT_THROW(Call(c.Callback, {{"id", c.Value}}), ECallbackRefused);
      EXPECT_TRUE(Chosen.empty());
      // Without a script the dialog stays open and the user can choose again.
      EXPECT_EQ(Scripts(), "");
    }
  }
  Chosen.clear();
  // The text 7 is valid JSON but not an array, which is reported as a bad argument and not as a
  // refused key.
  EXPECT_THROW(Call("SetValueMultiLookup", {{"id", "7"}}), std::invalid_argument);
  EXPECT_TRUE(Chosen.empty());
}
