/*
 * Checks controls on a page without a server: the exact HTML they render, the browser events sent
 * to them, the script that updates an open page, and the chaining of handlers. Pages create their
 * controls through Make, and events enter through DispatchCallback with a control name, an event
 * name and parameters, as in "E.DoOnAsyncChange".
 */
#include "WebDBControls.h"
#include "WebEvents.h"
#include "WebStdControls.h"

#include <gtest/gtest.h>

TEST(WebControls, ElementsOfTheStandardControls) {
  TIWAppForm page;
  auto& button = page.Make<TIWButton>(page, "B");
  button.Caption = "<Save>";
  button.LockOnAsyncEvents = true;
  button.OnAsyncClick = [](TIWCustomControl&, const TIWParams&) {};
  auto& edit = page.Make<TIWEdit>(page, "E");
  edit.Text = "a\"b";
  edit.Editable = false;
  edit.OnAsyncKeyPress = [](TIWCustomControl&, const TIWParams&) {};
  auto& memo = page.Make<TIWMemo>(page, "M");
  // Unescaped, this text would close the element early.
  memo.Text = "</textarea>";
  auto& radio = page.Make<TIWRadioButton>(page, "R");
  radio.Group = "g";
  radio.Checked = true;
  radio.Caption = "One";
  auto& image = page.Make<TIWImage>(page, "I");
  image.Bytes = "PNG";
  auto& label = page.Make<TIWLabel>(page, "L");
  label.Visible = false;
  struct TCase {
    TIWCustomControl* Control;
    const char* Want;
  };
  // RenderElement writes the attributes from RenderTag first, then the id, then hidden or the
  // event script, so the order in these strings matters. The last ajaxCall argument is true for
  // the button, whose LockOnAsyncEvents is set, and false for the edit. In the radio button, name
  // follows checked because the group is added after the check box part is built.
  const TCase cases[] = {
      {&button,
       "<button type=\"button\" id=\"B\" onclick=\"ajaxCall(&quot;B.DoOnAsyncClick&quot;, &quot;&quot;, true, null, "
       "true);\">&lt;Save&gt;</button>"},
      {&edit,
       "<input type=\"text\" name=\"E\" value=\"a&quot;b\" readonly id=\"E\" onkeypress=\"ajaxCall(&quot;E.DoOnAsyncKeyPress"
       "&quot;, &quot;key=&quot; + encodeURIComponent(event.key), true, null, false);\">"},
      {&memo, "<textarea name=\"M\" id=\"M\">&lt;/textarea&gt;</textarea>"},
      {&radio,
       "<span id=\"R\"><input type=\"radio\" id=\"R_INPUT\" checked name=\"g\"><label for=\"R_INPUT\">One</label></span>"},
      {&image, "<img src=\"data:image/png;base64,UE5H\" alt=\"\" id=\"I\">"},
      {&label, "<span id=\"L\" hidden></span>"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Control->HTMLName());
    EXPECT_EQ(c.Control->RenderElement(), c.Want);
  }
}

TEST(WebControls, EventsTakeTheBrowserValueBeforeTheHandler) {
  TIWAppForm page;
  auto ds = Framework::TMemDS::New();
  ds->DataSet().AddFieldDef("Name", TFieldType::String, 20);
  ds->DataSet().CreateDataSet();
  // Leaves one posted record with Name still null and the dataset outside edit state.
  ds->Append();
  ds->Post();
  auto& edit = page.Make<TIWDBEdit>(page, "E");
  edit.DataSource = ds.get();
  edit.DataField = "Name";
  std::vector<std::string> seen;
  edit.OnAsyncChange = [&](TIWCustomControl& sender, const TIWParams&) { seen.push_back(static_cast<TIWEdit&>(sender).Text); };
  edit.OnAsyncKeyPress = [&](TIWCustomControl&, const TIWParams& p) { seen.push_back("key " + p.Value("key")); };

  // The control and its handler get the text even though the field does not take it; after Edit
  // the same event reaches the field too.
  page.DispatchCallback("E.DoOnAsyncChange", {{"value", "browse"}});
  EXPECT_TRUE(ds->FieldByName("Name").IsNull()) << "not written outside edit state";
  EXPECT_NE(edit.RenderElement().find("readonly"), std::string::npos);
  ds->Edit();
  page.DispatchCallback("E.DoOnAsyncChange", {{"value", "Ada"}});
  page.DispatchCallback("E.DoOnAsyncKeyPress", {{"key", "Enter"}});
  EXPECT_EQ(ds->FieldByName("Name").AsString(), "Ada");
  EXPECT_EQ(seen, (std::vector<std::string>{"browse", "Ada", "key Enter"}));
  EXPECT_EQ(edit.RenderElement().find("readonly"), std::string::npos);
}

TEST(WebControls, ChangedControlsAreReplacedInTheOpenPage) {
  TIWAppForm page;
  auto& region = page.Make<TIWRegion>(page, "R");
  auto& label = page.Make<TIWLabel>(page, "L");
  label.SetParent(&region);
  page.Make<TIWLabel>(page, "NEVERSHOWN");
  // This rendering is what the browser holds, and later changes are measured against it.
  page.RenderBody();
  EXPECT_TRUE(page.TakeChangedControls().empty());
  label.Caption = "new";
  const std::vector<std::string> scripts = page.TakeChangedControls();
  // One script replaces R as a whole: the label's new HTML lies inside the region's, so a second
  // script for L would repeat it.
  EXPECT_EQ(scripts, (std::vector<std::string>{
                         "kassoraReplace(\"R\", \"\\u003Cdiv id=\\\"R\\\"\\u003E\\u003C!--kassora:L--\\u003E\\u003Cspan "
                         "id=\\\"L\\\"\\u003Enew\\u003C/span\\u003E\\u003C!--/kassora:L--\\u003E\\u003C/div\\u003E\");"}))
      << "the label comes with its region";
  // Taking the changes also records them as sent.
  EXPECT_TRUE(page.TakeChangedControls().empty());
}

TEST(WebEvents, ChainedHandlersRunOldestFirst) {
  std::string log;
  std::function<void(int)> slot = [&](int x) { log += "a" + std::to_string(x); };
  ChainEvent(slot, [&](int x) { log += "b" + std::to_string(x); });
  ChainEvent(slot, [&](int x) { log += "c" + std::to_string(x); });
  slot(1);
  EXPECT_EQ(log, "a1b1c1");
  // Calling an empty std::function throws, so a chain built on an empty slot must run the new
  // handler alone.
  std::function<void()> empty;
  ChainEvent(empty, [&] { log += "!"; });
  empty();
  EXPECT_EQ(log, "a1b1c1!");
}
