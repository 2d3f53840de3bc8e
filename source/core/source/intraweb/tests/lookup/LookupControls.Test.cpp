/*
 * Tests the controls that join a lookup dialog to an edit, a label, a button or the page. A click
 * on the lookup button makes that lookup the one served by the page's controller and opens its
 * dialog; the SetValueLookup callback then brings the choice back to the control. Controls bound
 * to data write to a field of Record and accept a choice only while it is being edited, so those
 * tests move it between browsing and editing and watch the buttons.
 */
#include "LookupFixture.h"
#include "ScriptCheck.h"

#include <Common.IW.h>
#include <IWDBLookup.h>
#include <IWLookup.h>
#include <IWUtilsEx.h>

#include <WebDBControls.h>

#include <gtest/gtest.h>

namespace {

// Gives each test a page, a definition and an in-memory data set with one record of two empty
// strings, so the field starts without a value and the data set starts in browse state.
class LookupControls : public ::testing::Test {
protected:
  void SetUp() override {
    Prop.AfterConstruction();
    TMemDataSet& ds = Record->DataSet();
    ds.AddFieldDef("Customer", TFieldType::String, 10);
    ds.AddFieldDef("CustomerName", TFieldType::String, 40);
    ds.CreateDataSet();
    ds.AppendRecord({std::string(""), std::string("")});
  }
  // Sends the callback straight to the page, so a test can also click a button that is hidden or
  // disabled.
  void Click(TIWCustomControl& control) { Page.DispatchCallback(control.HTMLName() + ".DoOnAsyncClick", {}); }
  std::string Scripts() {
    std::string all;
    for (const std::string& s : Page.TakePendingScripts()) all += s;
    return all;
  }
  // The rendered control is one input group holding the control first; its scripts parse.
  void ExpectGroupAndScripts(TIWCustomControl& control) {
    const std::string html = control.RenderElement();
    EXPECT_TRUE(html.starts_with("<div class=\"input-group\">")) << html;
    EXPECT_TRUE(html.ends_with("</div>"));
    for (const std::string& script : ScriptsOf(html)) EXPECT_TRUE(ParsesAsScript(script));
  }

  TIWAppForm Page;
  TTestLookup Prop;
  std::unique_ptr<Framework::IDS> Record = Framework::TMemDS::New();
  int Changes = 0;
};

}  // namespace

TEST_F(LookupControls, SingleLookupSetsTheEditAndTheClearButton) {
  auto& edit = Page.Make<TIWEdit>(Page, "EDTCUSTOMER");
  auto& lookup = Page.Make<TIWLookup>(Page, edit, Prop);
  lookup.OnChange = [this](TWebComponent&) { ++Changes; };
  // The user cannot type into the edit; its value comes from the dialog or from code.
  EXPECT_FALSE(edit.Editable);
  EXPECT_FALSE(Display(lookup.BtnClear()));
  ExpectGroupAndScripts(edit);

  Click(lookup.BtnLookup());
  EXPECT_NE(Scripts().find("$(\"#modal-EDTCUSTOMER\").modal(\"show\");"), std::string::npos);
  // This reaches the lookup because the click above made it the current one.
  Page.DispatchCallback("SetValueLookup", {{"code", "C01"}});
  EXPECT_EQ(lookup.Value(), "C01");
  EXPECT_EQ(edit.Text, "C01");
  EXPECT_EQ(Changes, 1);
  EXPECT_TRUE(Display(lookup.BtnClear()));

  Click(lookup.BtnClear());
  EXPECT_EQ(lookup.Value(), "");
  EXPECT_EQ(edit.Text, "");
  EXPECT_FALSE(Display(lookup.BtnClear()));
  // Hiding the button is not enough, as a browser could still send its click; the server has to
  // refuse it too.
  EXPECT_THROW(Click(lookup.BtnClear()), ECallbackRefused);

  lookup.SetEnabled(false);
  // Disabling the lookup reaches both the edit and its button.
  EXPECT_THROW(Click(lookup.BtnLookup()), ECallbackRefused);
  EXPECT_FALSE(edit.Enabled);
}

TEST_F(LookupControls, MultiLookupShowsOneValueOrTheCount) {
  auto& edit = Page.Make<TIWEdit>(Page, "EDTTAGS");
  auto& lookup = Page.Make<TIWMultiLookup>(Page, edit, Prop);
  EXPECT_TRUE(lookup.ModalLookup().MultiLookup);
  struct TCase { const char* Name; std::vector<std::string> Keys; const char* Text; const char* Value; };
  // Two keys show as a count, while a single key shows itself; Value joins them with a semicolon.
  // The keys A and B are not among the rows, so SetValues does not check them the way the dialog's
  // callback does.
  const TCase Cases[] = {
      {"two", {"A", "B"}, "2 selected", "A;B"},
      {"one", {"A"}, "A", "A"},
      {"none", {}, "", ""},
  };
  for (const TCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    lookup.SetValues(c.Keys);
    EXPECT_EQ(edit.Text, c.Text);
    EXPECT_EQ(lookup.Value(), c.Value);
    EXPECT_EQ(Display(lookup.BtnClear()), !c.Keys.empty());
  }
  // The key is changed after the lookup was built and still takes effect below, so Prop has to
  // stay alive and is read when needed.
  Prop.Key = "id";
  lookup.SetValues({"7", "9"});
  Click(lookup.BtnLookup());
  // The comma operator runs the dispatch first and then yields the response it left.
  EXPECT_EQ((Page.DispatchCallback("GetValueMultiLookup", {}), Page.CallbackResponse), R"(["7","9"])");
  Page.DispatchCallback("SetValueMultiLookup", {{"id", "[7,8,9]"}});
  // The numbers sent by the dialog are stored as text.
  EXPECT_EQ(lookup.GetValues(), (std::vector<std::string>{"7", "8", "9"}));
  EXPECT_EQ(edit.Text, "3 selected");
  lookup.SetValue("7;8");  // one entry, not split
  EXPECT_EQ(lookup.ValueList()->Count(), 1);
  ExpectGroupAndScripts(edit);
}

TEST_F(LookupControls, DBLookupFollowsTheDataSetState) {
  auto& edit = Page.Make<TIWDBEdit>(Page, "EDTCUST");
  edit.DataSource = Record.get();
  edit.DataField = "Customer";
  int earlierStateChanges = 0;
  // Set before the lookup is created, which needs the same event; the count of 1 after Edit shows
  // that the lookup still calls the earlier handler.
  Record->SetOnStateChange([&](TDataSetState) { ++earlierStateChanges; });
  auto& lookup = Page.Make<TIWDBLookup>(Page, edit, Prop);

  // Browse: no buttons, the edit rounded at its end, a choice ignored.
  EXPECT_FALSE(Display(lookup.BtnLookup()));
  EXPECT_FALSE(Display(lookup.BtnClear()));
  EXPECT_TRUE(ContainsCss(edit.Css, "rounded-end"));
  EXPECT_FALSE(ContainsCss(edit.Css, "border-end-0"));
  // The hidden button cannot open the dialog, so the controller is pointed at the lookup directly.
  // The choice then arrives and is dropped without an exception.
  TIWModalLookupController::New(&Page, lookup.ModalLookup());
  Page.DispatchCallback("SetValueLookup", {{"code", "C01"}});
  EXPECT_EQ(Record->FieldByName("Customer").AsString(), "");
  ExpectGroupAndScripts(edit);

  Record->Edit();
  EXPECT_EQ(earlierStateChanges, 1);
  EXPECT_TRUE(Display(lookup.BtnLookup()));
  EXPECT_FALSE(Display(lookup.BtnClear()));
  // Buttons now follow the edit, so it loses its rounded end and the border between them.
  EXPECT_TRUE(ContainsCss(edit.Css, "border-end-0"));
  EXPECT_FALSE(ContainsCss(edit.Css, "rounded-end"));
  Page.DispatchCallback("SetValueLookup", {{"code", "C02"}});
  EXPECT_EQ(Record->FieldByName("Customer").AsString(), "C02");
  EXPECT_EQ(lookup.Value(), "C02");
  EXPECT_TRUE(Display(lookup.BtnClear()));
  // The clear button follows the field's value at once, without a change of state.
  Record->FieldByName("Customer").SetAsString("");
  EXPECT_FALSE(Display(lookup.BtnClear()));
  Record->FieldByName("Customer").SetAsString("C03");
  Record->Post();
  // Posting ends the editing, so the button is hidden although the field holds C03; the next Edit
  // shows it again.
  EXPECT_FALSE(Display(lookup.BtnClear()));
  Record->Edit();
  EXPECT_TRUE(Display(lookup.BtnClear()));

  auto& loose = Page.Make<TIWDBEdit>(Page, "EDTLOOSE");
  // The edit must be bound before the lookup is built: a missing data source and an unknown field
  // give the same exception.
  EXPECT_THROW(Page.Make<TIWDBLookup>(Page, loose, Prop), std::invalid_argument);
  loose.DataSource = Record.get();
  loose.DataField = "Missing";
  EXPECT_THROW(Page.Make<TIWDBLookup>(Page, loose, Prop), std::invalid_argument);
}

TEST_F(LookupControls, DBFieldLookupWritesItsOwnFieldOnlyWhileEditing) {
  auto& edit = Page.Make<TIWDBEdit>(Page, "EDTNAME");
  edit.DataSource = Record.get();
  edit.DataField = "CustomerName";
  std::string earlierRender;
  // The lookup needs this event to add its buttons and must still run the handler that was there.
  edit.OnHTMLTag = [&](TIWHTMLTag&) { earlierRender = "ran"; };
  // The edit shows CustomerName while a choice goes to Customer, the field named here.
  auto& lookup = Page.Make<TIWDBFieldLookup>(Page, "Customer", edit, Prop, "fa fa-user");
  EXPECT_FALSE(Display(lookup.BtnLookup()));
  EXPECT_TRUE(ContainsCss(edit.Css, "rounded-end"));
  TIWModalLookupController::New(&Page, lookup.ModalLookup());
  Page.DispatchCallback("SetValueLookup", {{"code", "C01"}});
  EXPECT_EQ(Record->FieldByName("Customer").AsString(), "");

  Record->Edit();
  EXPECT_TRUE(Display(lookup.BtnLookup()));
  EXPECT_TRUE(ContainsCss(edit.Css, "border-end-0"));
  Click(lookup.BtnLookup());
  Page.DispatchCallback("SetValueLookup", {{"code", "C03"}});
  EXPECT_EQ(Record->FieldByName("Customer").AsString(), "C03");
  // Only the key field is written; the lookup does not fill in the name that the edit displays.
  EXPECT_EQ(Record->FieldByName("CustomerName").AsString(), "");
  const std::string html = edit.RenderElement();
  EXPECT_EQ(earlierRender, "ran");
  EXPECT_NE(html.find("<i class=\"fa fa-user\"></i>"), std::string::npos);
  ExpectGroupAndScripts(edit);
}

TEST_F(LookupControls, DBLabelLookupShowsTheLabelOnlyWithText) {
  auto& label = Page.Make<TIWDBLabel>(Page, "LBLCUST");
  label.DataSource = Record.get();
  label.DataField = "Customer";
  label.Css = "fw-bold";
  auto& search = Page.Make<TIWEdit>(Page, "EDTSEARCH");
  auto& lookup = Page.Make<TIWDBLabelLookup>(Page, label, search, Prop, "fa fa-search");
  lookup.OnChange = [this](TWebComponent&) { ++Changes; };
  // The label's classes move to the lookup, which puts them on a span around the label when
  // rendering.
  EXPECT_EQ(lookup.LabelCss(), "fw-bold");
  EXPECT_EQ(label.Css, "");
  // The dialog takes its id from the search edit, not from the label.
  EXPECT_EQ(lookup.ModalLookup().ModalID(), "modal-EDTSEARCH");

  Record->Edit();
  EXPECT_TRUE(Display(lookup.BtnLookup()));
  // Unlike TIWDBLookup, this control offers its clear button during editing even when the field is
  // empty.
  EXPECT_TRUE(Display(lookup.BtnClear()));
  EXPECT_FALSE(Display(label));
  Click(lookup.BtnLookup());
  Page.DispatchCallback("SetValueLookup", {{"code", "C02"}});
  EXPECT_EQ(Record->FieldByName("Customer").AsString(), "C02");
  EXPECT_EQ(Changes, 1);
  EXPECT_TRUE(Display(label));
  // The first 45 characters are the outer span with 22, the label's own tag with 19, and "C02<"
  // with 4.
  EXPECT_EQ(label.RenderElement().substr(0, 45), "<span class=\"fw-bold\"><span id=\"LBLCUST\">C02<");
  ExpectGroupAndScripts(search);

  Record->Post();
  EXPECT_FALSE(Display(lookup.BtnLookup()));
  EXPECT_FALSE(Display(lookup.BtnClear()));
  EXPECT_TRUE(ContainsCss(search.Css, "rounded-end"));
  // The record is posted, so the late choice is ignored and C02 stays.
  Page.DispatchCallback("SetValueLookup", {{"code", "C01"}});
  EXPECT_EQ(Record->FieldByName("Customer").AsString(), "C02");

  auto& handled = Page.Make<TIWDBLabel>(Page, "LBLOTHER");
  handled.DataSource = Record.get();
  handled.DataField = "Customer";
  handled.OnHTMLTag = [](TIWHTMLTag&) {};
  // A label that already has a render handler is refused here, whereas TIWDBFieldLookup keeps the
  // earlier handler and calls it.
  EXPECT_THROW(Page.Make<TIWDBLabelLookup>(Page, handled, search, Prop, "fa fa-search"), EIWAssertion);
}

TEST_F(LookupControls, ButtonAndPageLookupsOpenTheirDialogs) {
  auto& button = Page.Make<TIWButton>(Page, "BTNPRINT");
  std::vector<std::string> order;
  // The button's own handler is set first and has to run before any choice is reported.
  button.OnAsyncClick = [&](TIWCustomControl&, const TIWParams&) { order.push_back("own handler"); };
  auto& lookup = Page.Make<TIWButtonLookup>(Page, button, Prop);
  lookup.SetCallback([&](const std::string& v) { order.push_back("chose " + v); });
  Click(button);
  EXPECT_NE(Scripts().find("$(\"#modal-BTNPRINT\").modal(\"show\");"), std::string::npos);
  Page.DispatchCallback("SetValueLookup", {{"code", "C03"}});
  EXPECT_EQ(order, (std::vector<std::string>{"own handler", "chose C03"}));
  const std::string html = button.RenderElement();
  EXPECT_TRUE(html.starts_with("<button type=\"button\" id=\"BTNPRINT\""));
  // The dialog is placed after the button and not within it.
  EXPECT_NE(html.find("</button><div><div class=\"modal\" id=\"modal-BTNPRINT\""), std::string::npos);
  // A button can carry one lookup only.
  EXPECT_THROW(Page.Make<TIWButtonLookup>(Page, button, Prop), EIWAssertion);

  TTestLookup pageProp;
  pageProp.AfterConstruction();
  auto& pageLookup = Page.Make<TIWFormLookup>(Page, "PICK", pageProp);
  // There is no control to render with, so the dialog is added to the page's body scripts as soon
  // as the lookup is built.
  ASSERT_EQ(Page.BodyScripts().size(), 1u);
  EXPECT_TRUE(ParsesAsScript(Page.BodyScripts()[0]));
  EXPECT_NE(Page.BodyScripts()[0].find("modal-PICK"), std::string::npos);
  pageLookup.Execute();
  EXPECT_NE(Scripts().find("$(\"#modal-PICK\").modal(\"show\");"), std::string::npos);
}

TEST(LookupList, FindsByIdInAnyCaseAndAddsUnderANewId) {
  TIWCustomLookupList list;
  // These pointers refer to no object. The list may store and compare them but must not
  // dereference or delete them.
  auto* a = reinterpret_cast<TIWCustomLookup*>(0x10);
  auto* b = reinterpret_cast<TIWCustomLookup*>(0x20);
  EXPECT_EQ(list.Add("Customer", a), 0);
  // Add does not look for an existing id: the second entry gets index 1, and a search still finds
  // the first one.
  EXPECT_EQ(list.Add("CUSTOMER", b), 1);
  EXPECT_EQ(list.Items("customer"), a);
  EXPECT_EQ(list.Items("Supplier"), nullptr);
  // Replaces the first entry that matches in any letter case, so the count stays at 2; an unknown
  // id is appended instead.
  list.SetItems("customer", b);
  EXPECT_EQ(list.Items("Customer"), b);
  EXPECT_EQ(list.Count(), 2);
  list.SetItems("Supplier", a);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Items("SUPPLIER"), a);
}
