/*
 * Drives page controls, and the helpers attached to them, without a browser. Tests build a page
 * inside an application, attach a helper to a control, then change the state of a data set or
 * dispatch the callback a browser would send. The outcome is read from the rendered HTML, from the
 * data set, or from the scripts the application has queued for the browser. Taking those scripts
 * empties the queue, so each check sees what was added since the last one.
 */
#include "Common.IW.h"
#include "DefaultController.IW.h"
#include "DocumentNumber.IW.h"
#include "IWBSStyle.h"
#include "IWButtonEdit.h"
#include "IWCheckList.h"
#include "IWMemoRichEdit.h"
#include "IWUtilsEx.h"
#include "RegionCollapse.IW.h"

#include <Framework.DS.h>
#include <RichText.h>
#include <TestSupport.h>
#include <WebDBControls.h>
#include <WebLayout.h>

#include <gtest/gtest.h>

#include <fstream>

namespace {

// The application owns the page and must stay declared before it, since the reference is made by
// adopting the page into it.
struct TPageInSession {
  TIWApplication Application{"s", "t", ""};
  TIWAppForm& Page = Application.Adopt(std::make_unique<TIWAppForm>());
};

// One record with the fields the controls bind to, in browse state.
std::unique_ptr<Framework::IDS> Record() {
  auto ds = Framework::TMemDS::New();
  ds->DataSet().AddFieldDef("Notes", TFieldType::String, 4000);
  ds->DataSet().AddFieldDef("DocNo", TFieldType::String, 20);
  ds->DataSet().AddFieldDef("NextNo", TFieldType::String, 100);
  ds->DataSet().AddFieldDef("DocNoSetKey", TFieldType::String, 20);
  ds->DataSet().AddFieldDef("IsDefault", TFieldType::Boolean);
  ds->DataSet().CreateDataSet();
  // Append opens the record for writing and Post returns it to browse state. DocNo and DocNoSetKey
  // stay unset, which leaves the number edit empty so that its placeholder matters.
  ds->Append();
  ds->FieldByName("Notes").SetAsString("{\\rtf1\\ansi {\\b Bold} text\\par second\\par}");
  ds->FieldByName("NextNo").SetAsString("INV-0042");
  ds->FieldByName("IsDefault").SetAsBoolean(false);
  ds->Post();
  return ds;
}

}  // namespace

TEST(HTMLTag, EscapesAttributesAndTextAndWrapsInOrder) {
  TIWHTMLTag tag("input");
  tag.AddStringParam("value", "\"><script>x</script>");
  tag.AddBoolParam("readonly");
  tag.AddClass("a");
  // Adding the same class twice must leave it in the attribute once.
  tag.AddClass("a");
  tag.AddTag("button").AddText("<b>");
  // WrapIn returns the new outer tag, so the class goes to the div and not to the input.
  tag.WrapIn("div").AddStringParam("class", "input-group");
  // An input cannot hold content in HTML, so the button added to it is written right behind it,
  // and the span follows both inside the div.
  tag.AddAfter("span").AddRawHTML("<i></i>");
  EXPECT_EQ(tag.Render(),
            "<div class=\"input-group\"><input value=\"&quot;&gt;&lt;script&gt;x&lt;/script&gt;\" readonly class=\"a\">"
            "<button>&lt;b&gt;</button><span><i></i></span></div>");
}

TEST(TemplateProcessor, ReplacesControlsAndAsksForUnknownTags) {
  TTempFolder folder;
  // Covers each kind of tag: a control, found although its name is in capitals; one answered by
  // the handler; one the handler does not know; one with blanks inside; and one never closed. The
  // last two are not tags and must come out unchanged.
  std::ofstream(folder.File("R.html")) << "<p>{%lbl%} {%extra%} {%missing%} {% x %} {%</p>";
  TIWTemplateProcessorHTML::SetTemplateFolder(folder.Path());
  TPageInSession s;
  auto& region = s.Page.Make<TIWRegion>(s.Page, "R");
  auto& label = s.Page.Make<TIWLabel>(s.Page, "LBL");
  label.SetParent(&region);
  label.Caption = "<Hi>";
  auto& collapse = s.Page.Make<TIWRegionCollapse>(s.Page, region);
  EXPECT_EQ(collapse.TemplateName(), "R.html");
  // An empty answer removes the tag but not the blanks around it, hence the two blanks before "{%
  // x %}" in the expected text.
  collapse.SetOnUnknownTag([](const std::string& tag) { return tag == "extra" ? "<em>x</em>" : ""; });
  const std::string html = region.RenderElement();
  EXPECT_NE(html.find("<p><!--kassora:LBL--><span id=\"LBL\">&lt;Hi&gt;</span><!--/kassora:LBL--> <em>x</em>  {% x %} {%</p>"),
            std::string::npos)
      << html;
  EXPECT_EQ(collapse.SetTemplates("Other.html").TemplateName(), "Other.html");
  // SetTemplates accepts any of these names without complaint; the error comes when the region is
  // rendered.
  EXPECT_THROW(region.RenderElement(), std::runtime_error);
  collapse.SetTemplates("../R.html");
  EXPECT_THROW(region.RenderElement(), std::runtime_error);
}

TEST(RegionCollapse, ShowAndAsyncShowFoldTheRegion) {
  TPageInSession s;
  auto& region = s.Page.Make<TIWRegion>(s.Page, "PNL");
  auto& collapse = s.Page.Make<TIWRegionCollapse_HTML>(s.Page, region);
  // The two strings enclose the region's content. The region is empty here, so just a line break
  // stands between them.
  collapse.SetHTML({"<b>", "</b>"}).Show(true);
  EXPECT_EQ(region.Css, "collapse show");
  EXPECT_EQ(region.RenderElement(), "<div id=\"PNL\" class=\"collapse show\"><b>\n</b></div>");
  // Writes the whole page first, so that the checks below see what AsyncShow alone adds.
  s.Page.RenderBody();
  collapse.AsyncShow(false);
  EXPECT_FALSE(collapse.Visible());
  EXPECT_EQ(region.Css, "collapse");
  EXPECT_EQ(s.Application.TakePendingScripts(), std::vector<std::string>{"$(\"#PNL\").collapse(\"hide\");"});
  // The Css did change, but the region must not be reported as changed: sending it again would
  // replace the element while the script is still folding it.
  EXPECT_TRUE(s.Page.TakeChangedControls().empty()) << "the animation is not cut short";
}

TEST(BSStyle, InputsGetBootstrapClassesAfterTheControlsOwnHandler) {
  TPageInSession s;
  auto& box = s.Page.Make<TIWCheckBox>(s.Page, "CHK");
  std::vector<std::string> order;
  // Set before the style helper is made, which has to keep it. The handler chained after the
  // helper runs last and can therefore see the classes the helper has added.
  box.OnHTMLTag = [&](TIWHTMLTag&) { order.push_back("own"); };
  s.Page.Make<TIWBSStyleSwitch>(s.Page, box);
  ChainEvent(box.OnHTMLTag, [&](TIWHTMLTag& tag) {
    order.push_back("later");
    // The check box is drawn as an outer tag with the input as its first child, and the classes
    // belong on that input.
    EXPECT_EQ(*tag.Children().front()->Param("class"), "form-check-input");
    EXPECT_EQ(*tag.Children().front()->Param("role"), "switch");
  });
  box.RenderElement();
  EXPECT_EQ(order, (std::vector<std::string>{"own", "later"}));

  auto& label = s.Page.Make<TIWLabel>(s.Page, "LBLINFO");
  // The caption moves into the tooltip attribute, where its quotes and markup must be escaped, and
  // an icon takes its place as the visible content.
  label.Caption = "Tip \"<img src=x onerror=alert(1)>\"";
  s.Page.Make<TIWBSStyleTooltips>(s.Page, label);
  EXPECT_EQ(label.RenderElement(),
            "<span id=\"LBLINFO\" data-bs-toggle=\"tooltip\" data-bs-title=\"Tip &quot;&lt;img src=x "
            "onerror=alert(1)&gt;&quot;\" tabindex=\"0\"><i class=\"uil-info-circle\"></i></span>");
}

TEST(CheckList, OrderAndTicksComeBackFromTheBrowser) {
  TPageInSession s;
  auto& region = s.Page.Make<TIWRegion>(s.Page, "LST");
  auto& list = s.Page.Make<TIWCheckList>(s.Page, region, true);
  list.Add("A", "Alpha", true);
  list.Add("B", "Beta", false);
  list.Add("C", "<Gamma>", true);
  EXPECT_EQ(list.GetSelectedStr(';'), "A;C");
  // The browser sends the whole list in its new order. C now comes first, so the ticked values
  // change from "A;C" to "C;A", while the unticked B shows up in the sorted list alone.
  s.Page.DispatchCallback("SetList_LST",
                          {{"list", R"([{"value":"C","checked":true},{"value":"A","checked":true},{"value":"B","checked":false}])"}});
  EXPECT_EQ(list.GetSelectedStr(';'), "C;A");
  EXPECT_EQ(list.GetSortedStr(','), "C,A,B");
  const std::string html = region.RenderElement();
  // The input's id joins the region's name and the entry's value, and the caption is escaped.
  EXPECT_NE(html.find("<div class=\"d-flex gap-1\" draggable=\"true\" style=\"cursor:grab;\" data-value=\"C\"><span "
                      "class=\"uil uil-direction\"></span><input id=\"LST_C\" class=\"form-check-input\" "
                      "type=\"checkbox\" checked>&lt;Gamma&gt;</div>"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("ajaxCall(\"SetList_LST\""), std::string::npos);
}

TEST(CheckList, RefusesListsThatAreNotItsEntries) {
  TPageInSession s;
  auto& region = s.Page.Make<TIWRegion>(s.Page, "LST");
  auto& list = s.Page.Make<TIWCheckList>(s.Page, region, false);
  list.Add("A\"<x>", "A", false);
  list.Add("B", "B", false);
  // In order: no JSON at all, an object instead of an array, an entry missing, an unknown entry, a
  // tick that is not a boolean, and an entry sent twice.
  const char* refused[] = {
      "not json",
      R"({"value":"B"})",
      R"([{"value":"B","checked":false}])",
      R"([{"value":"B","checked":false},{"value":"X","checked":false}])",
      R"([{"value":"B","checked":false},{"value":"A\"<x>","checked":"yes"}])",
      R"([{"value":"B"},{"value":"A\"<x>"},{"value":"B"}])",
  };
  for (const char* text : refused) {
    SCOPED_TRACE(text);
    EXPECT_THROW(list.SetList({{"list", text}}), std::invalid_argument);
    // A refused list must leave the old order whole. The fifth text begins with a valid B, so
    // moving entries while still checking would already have put B first.
    EXPECT_EQ(list.GetSortedStr(','), "A\"<x>,B");
  }
  // The tick may be left out, as it is for B here.
  list.SetList({{"list", R"([{"value":"B"},{"value":"A\"<x>","checked":false}])"}});
  EXPECT_EQ(list.GetSortedStr(','), "B,A\"<x>");
  EXPECT_NE(region.RenderElement().find("data-value=\"A&quot;&lt;x&gt;\""), std::string::npos);
  auto& taken = s.Page.Make<TIWRegion>(s.Page, "TAKEN");
  // A region that already has an OnHTMLTag handler is refused rather than having it replaced.
  taken.OnHTMLTag = [](TIWHTMLTag&) {};
  EXPECT_THROW(s.Page.Make<TIWCheckList>(s.Page, taken, false), EIWAssertion);
}

TEST(MemoToRichEdit, ShowsPlainTextAndStoresRichText) {
  TPageInSession s;
  auto ds = Record();
  auto& memo = s.Page.Make<TIWMemo>(s.Page, "MEMO");
  s.Page.Make<TIWMemoToRichEdit>(s.Page, *ds, "Notes", memo);
  ds->Cancel();  // a state change while browsing
  ds->Edit();
  // The field holds rich text and the memo its plain form: the bold mark is gone, the first \par
  // is a line break, and the last one adds no empty line.
  EXPECT_EQ(memo.Text, "Bold text\nsecond");
  EXPECT_TRUE(memo.Editable);
  // Braces have a meaning of their own in rich text, so "{x}" comes back only if it was escaped
  // when stored. The field changes at once, before the Post.
  s.Page.DispatchCallback("MEMO.DoOnAsyncChange", {{"value", "one\ntwo {x}"}});
  EXPECT_EQ(RichTextToPlainText(ds->FieldByName("Notes").AsString()), "one\ntwo {x}");
  ds->Post();
  EXPECT_FALSE(memo.Editable);
  EXPECT_NE(memo.RenderElement().find("readonly"), std::string::npos);
}

TEST(ButtonEdit, ButtonFollowsTheStateAndItsHandler) {
  TPageInSession s;
  auto ds = Record();
  auto& edit = s.Page.Make<TIWDBEdit>(s.Page, "EDT");
  edit.DataSource = ds.get();
  edit.DataField = "DocNo";
  auto& buttonEdit = s.Page.Make<TIWButtonEdit>(s.Page, edit);
  // In browse state the input is read-only and the button is disabled and shows an eye.
  EXPECT_EQ(edit.RenderElement(),
            "<div class=\"input-group\"><input type=\"text\" name=\"EDT\" value=\"\" readonly id=\"EDT\" "
            "class=\"form-control border-end-0\"><button type=\"button\" id=\"EDTButton\" "
            "class=\"btn focus-ring border rounded-end disabled\" disabled><i class=\"fa fa-eye\"></i></button></div>");
  int clicks = 0;
  buttonEdit.SetOnAsyncClick([&](TIWCustomControl&, const TIWParams&) { ++clicks; });
  // The edit is closed to typing although the record is being edited. The button must still work
  // then, so that a value can be picked but not typed.
  edit.Editable = false;
  ds->Edit();
  EXPECT_EQ(edit.Css, "form-control border-end-0 read-only-control");
  const std::string html = edit.RenderElement();
  EXPECT_NE(html.find("class=\"btn focus-ring border rounded-end\" onclick="), std::string::npos) << html;
  EXPECT_NE(html.find("<i class=\"fa fa-pencil\"></i>"), std::string::npos);
  // The button has a callback of its own, named after the edit with "Button" added.
  s.Page.DispatchCallback("EDTButton.DoOnAsyncClick", {});
  EXPECT_EQ(clicks, 1);
  // The first and last positions of the id would differ if the page wrote the button a second
  // time.
  EXPECT_EQ(s.Page.RenderBody().find("id=\"EDTButton\""), s.Page.RenderBody().rfind("id=\"EDTButton\""))
      << "written once, inside the edit's group";
}

TEST(NextDocNo, PlaceholderFollowsTheDocumentNumberSet) {
  TPageInSession s;
  auto ds = Record();
  auto& edit = s.Page.Make<TIWDBEdit>(s.Page, "EDTNO");
  edit.DataSource = ds.get();
  edit.DataField = "DocNo";
  s.Page.Make<TIWNextDocNo>(s.Page, edit, "NextNo");
  EXPECT_NE(edit.RenderElement().find("placeholder=\"INV-0042\""), std::string::npos);
  ds->Edit();
  // A change to a field other than the document number set must not send a script.
  ds->FieldByName("DocNo").SetAsString("x");
  EXPECT_TRUE(s.Application.TakePendingScripts().empty());
  // Written before DocNoSetKey because the script carries the value NextNo holds when the set
  // changes. The two changes together yield one script.
  ds->FieldByName("NextNo").SetAsString("\"</script><img src=x onerror=alert(1)>");
  ds->FieldByName("DocNoSetKey").SetAsString("2");
  EXPECT_EQ(s.Application.TakePendingScripts(),
            std::vector<std::string>{"$(\"#EDTNO\").attr(\"placeholder\", \"\\\"\\u003C/script\\u003E\\u003Cimg src=x "
                                     "onerror=alert(1)\\u003E\");"});
  // The same text needs two kinds of escaping: script escapes when sent to an open page, HTML
  // entities when the edit is rendered.
  EXPECT_NE(edit.RenderElement().find("placeholder=\"&quot;&lt;/script&gt;&lt;img"), std::string::npos);
}

TEST(DefaultController, ConfirmedClickMarksTheRecordAsDefault) {
  TPageInSession s;
  auto ds = Record();
  auto& button = s.Page.Make<TIWButton>(s.Page, "BTNDEFAULT");
  button.Caption = "Make default";
  auto& label = s.Page.Make<TIWLabel>(s.Page, "LBLDEFAULT");
  s.Page.Make<TIWDefault_Controller>(s.Page, button, label, *ds);
  EXPECT_FALSE(label.Caption.empty());
  // Editing and cancelling ends in browse state again, but the state changes make the controller
  // update the label and button.
  ds->Edit();
  ds->Cancel();
  EXPECT_FALSE(Display(label));
  EXPECT_TRUE(Display(button));
  EXPECT_FALSE(button.Enabled);
  // Disabling the button is not just for show: the server refuses its callback as well.
  EXPECT_THROW(s.Page.DispatchCallback("BTNDEFAULT.DoOnAsyncClick", {}), ECallbackRefused);

  ds->Edit();
  EXPECT_TRUE(button.Enabled);
  s.Page.DispatchCallback("BTNDEFAULT.DoOnAsyncClick", {});
  // The click does not touch the record yet. It queues a question titled with the button's
  // caption, and the answer comes back as a separate SetAsDefault callback.
  const std::vector<std::string> scripts = s.Application.TakePendingScripts();
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_NE(scripts[0].find("title: \"Make default\""), std::string::npos);
  s.Page.DispatchCallback("SetAsDefault", {{"swalconfirm", "true"}});
  // The flag is set in the record under edit without a Post, and label and button swap places at
  // once.
  EXPECT_TRUE(ds->FieldByName("IsDefault").AsBoolean());
  EXPECT_TRUE(Display(label));
  EXPECT_FALSE(Display(button));
}
