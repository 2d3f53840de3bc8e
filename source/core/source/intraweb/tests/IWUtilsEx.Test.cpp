/*
 * Checks the browser scripts and HTML fragments that the page helpers build: dialogs, table
 * reloads, tooltips, report windows, CSS class lists and the display flag. Most tests put a page
 * in a session, call a helper on the page, then take the session's pending scripts and compare
 * them as text. Callbacks are tested by dispatching a name with parameters to the page, as a
 * request from the dialog would. The expected strings are exact, so the order of the options and
 * the form of the escapes are part of what is tested.
 */
#include "IWUtilsEx.h"

#include <WebStdControls.h>

#include <gtest/gtest.h>

namespace {

// Gives the end of an expected dialog script: the close of the options and the three result
// branches. params is a JavaScript expression and not a value, so a dialog without parameters
// passes a pair of quotes. The callback names go in as they stand; the hostile case spells its
// script out in full instead.
const std::string Tail(const std::string& confirm, const std::string& deny, const std::string& esc,
                       const std::string& params) {
  const auto call = [&](const std::string& name) {
    return "ajaxCall(\"" + name + "\", " + params + " + \"\\u0026swalconfirm=true\", true);";
  };
  return "}).then((result) => {if (result.isConfirmed) {" + call(confirm) + "} else if (result.isDenied) {" +
         call(deny) + "} else if (result.isDismissed && result.dismiss == Swal.DismissReason.esc) {" + call(esc) + "}});";
}

// A page inside a session, as the server would hold it.
struct TPageInSession {
  TIWApplication Application{"s", "t", ""};
  // The application takes ownership of the page, so the reference lives as long as Application.
  // Application must stay declared first, because members are initialised in that order.
  TIWAppForm& Page = Application.Adopt(std::make_unique<TIWAppForm>());

  std::vector<std::string> Scripts() { return Application.TakePendingScripts(); }
};

}  // namespace

TEST(Swal, ScriptsOfDialogs) {
  struct TCase {
    const char* Name;
    TIWSwal Swal;
    std::string Want;
  };
  TIWSwal bare;
  bare.Title = "Hello";
  TIWSwal full;
  full.Title = "T";
  full.Text = "x";
  full.Icon = TIWSwalType::sw_Question;
  full.BtnConfirm = {true, "<b>OK</b>"};
  full.BtnDeny = {true, "No"};
  full.HTML = "<p>Hi</p>";
  // Target and PreConfirm are written without quotes, as JavaScript expressions, while Input and
  // InputLabel become string literals.
  full.Target = "document.body";
  full.Input = "text";
  full.InputLabel = "Name";
  full.PreConfirm = "check";
  full.ValidationMessageClass = "msg";
  // With an input set, the term value= comes before these two. The blank in "2 3" stays in the
  // script, since encodeURIComponent encodes it only in the browser.
  full.Params = {{"a", "1"}, {"b", "2 3"}};
  full.CallbackName = "Ok";
  full.DenyCallbackName = "Nope";
  TIWSwal hostile;
  hostile.Title = "\"'`${x}</script>";
  hostile.Text = "<img src=x onerror=alert(1)>\xE2\x80\xA8";
  // The key is percent-encoded before it reaches the script, k"&= giving k%22%26%3D, so it cannot
  // split into further parameters. The value is only escaped as a literal and left to
  // encodeURIComponent.
  hostile.Params = {{"k\"&=", "v'`</script>"}};
  // Without its quote escaped, this name would close the literal and the call and start a
  // statement of its own.
  hostile.CallbackName = "a\");alert(1);//";

  const TCase cases[] = {
      {"title only", bare,
       "Swal.fire({title: \"Hello\",text: \"\",icon: \"\",showDenyButton: false,showCancelButton: false,"
       "showConfirmButton: false,showCloseButton: false" +
           Tail("", "", "", "\"\"")},
      {"every option, input term first", full,
       "Swal.fire({title: \"T\",text: \"x\",icon: \"question\",showDenyButton: true,showCancelButton: false,"
       "showConfirmButton: true,showCloseButton: false,html: \"\\u003Cp\\u003EHi\\u003C/p\\u003E\",target: document.body,"
       "input: \"text\",inputLabel: \"Name\",preConfirm: check,customClass: { validationMessage: \"msg\" },"
       "denyButtonText: \"No\",confirmButtonText: \"\\u003Cb\\u003EOK\\u003C/b\\u003E\"" +
           Tail("Ok", "Nope", "",
                "\"value=\" + encodeURIComponent(result.value) + \"\\u0026\" + \"a=\" + encodeURIComponent(\"1\") + "
                "\"\\u0026\" + \"b=\" + encodeURIComponent(\"2 3\")")},
      {"hostile strings stay inside their literals", hostile,
       "Swal.fire({title: \"\\\"\\u0027`${x}\\u003C/script\\u003E\",text: \"\\u003Cimg src=x onerror=alert(1)\\u003E\\u2028\","
       "icon: \"\",showDenyButton: false,showCancelButton: false,showConfirmButton: false,showCloseButton: false"
       "}).then((result) => {if (result.isConfirmed) {ajaxCall(\"a\\\");alert(1);//\", \"k%22%26%3D=\" + "
       "encodeURIComponent(\"v\\u0027`\\u003C/script\\u003E\") + \"\\u0026swalconfirm=true\", true);} else if "
       "(result.isDenied) {ajaxCall(\"\", \"k%22%26%3D=\" + encodeURIComponent(\"v\\u0027`\\u003C/script\\u003E\") + "
       "\"\\u0026swalconfirm=true\", true);} else if (result.isDismissed && result.dismiss == Swal.DismissReason.esc) "
       "{ajaxCall(\"\", \"k%22%26%3D=\" + encodeURIComponent(\"v\\u0027`\\u003C/script\\u003E\") + "
       "\"\\u0026swalconfirm=true\", true);}});"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Swal.ToJavaScript(), c.Want);
    EXPECT_EQ(std::string(c.Swal), c.Want);
  }
}

TEST(Swal, ConfirmHidesDenyWithoutItsCallbackButWritesEveryBranch) {
  TPageInSession s;
  // An empty deny callback hides the deny button, and the last argument sets the cancel button:
  // this call gives false for both, the next one true for both.
  SwalConfirm(s.Page, "T", "Sure?", {}, TIWSwalType::sw_Warning, "Yes", "", false);
  SwalConfirm(s.Page, "T", "Sure?", {}, TIWSwalType::sw_Warning, "Yes", "No", true);
  const std::vector<std::string> scripts = s.Scripts();
  ASSERT_EQ(scripts.size(), 2u);
  EXPECT_NE(scripts[0].find("showDenyButton: false,showCancelButton: false,showConfirmButton: true"), std::string::npos);
  // The denied branch is written although its button is hidden, with an empty callback name.
  EXPECT_NE(scripts[0].find("result.isDenied) {ajaxCall(\"\""), std::string::npos);
  EXPECT_NE(scripts[1].find("showDenyButton: true,showCancelButton: true,showConfirmButton: true"), std::string::npos);
  EXPECT_NE(scripts[1].find("result.isDenied) {ajaxCall(\"No\""), std::string::npos);
}

TEST(Swal, ConfirmRegistersItsCallbackOnce) {
  TPageInSession s;
  int first = 0, second = 0;
  SwalConfirm(s.Page, "T", "x", {}, TIWSwalType::sw_Question, "SetAsDefault", [&](const TIWParams&) { ++first; });
  // The name is taken already, so the first handler stays and this one is dropped. Code that asks
  // twice on one page cannot count on the captures of the later call.
  SwalConfirm(s.Page, "T", "x", {}, TIWSwalType::sw_Question, "SetAsDefault", [&](const TIWParams&) { ++second; });
  s.Page.DispatchCallback("SetAsDefault", {{"swalconfirm", "true"}});
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
}

TEST(Swal, DetailsStandEscapedInTheCopyButtonAndTheBox) {
  TPageInSession s;
  SwalDetails(s.Page, "Failed", "", TIWSwalType::sw_Error);
  SwalDetails(s.Page, "Failed", "a\"b'<i>`${x}", TIWSwalType::sw_Error);
  const std::vector<std::string> scripts = s.Scripts();
  // Empty details leave the footer option out of the script.
  EXPECT_EQ(scripts[0].find("footer"), std::string::npos);
  // The footer as the page receives it, before it became a script literal.
  TIWSwal swal;
  swal.Title = "Failed";
  swal.Icon = TIWSwalType::sw_Error;
  swal.BtnConfirm.Show = true;
  swal.Footer =
      "<div class=\"w-100\"><div class=\"d-flex justify-content-end\"><button class=\"btn btn-md border-0 focus-ring\" "
      "type=\"button\" title=\"Copy to clipboard\" onclick=\"navigator.clipboard.writeText(&quot;a\\&quot;b\\u0027\\u003Ci"
      "\\u003E`${x}&quot;);\"><span class=\"uil-clipboard\"></span></button></div><div class=\"overflow-auto fs-6\" "
      "style=\"white-space:pre-line; max-height: 25vh;\">a\"b'&lt;i&gt;`${x}</div></div>";
  EXPECT_EQ(scripts[1], swal.ToJavaScript());
}

TEST(SwalConfirmComponent, AsksFirstAndRunsTheButtonHandlerOnlyWhenConfirmed) {
  TPageInSession s;
  auto& button = s.Page.Make<TIWButton>(s.Page, "BTNDELETE");
  std::vector<TIWParams::TPair> received;
  button.OnAsyncClick = [&](TIWCustomControl&, const TIWParams& p) { received = p.Pairs(); };
  s.Page.Make<TIWSwalConfirm>(s.Page, button, "Delete", "Really?", TIWSwalType::sw_Warning);

  // Without swalconfirm the click only queues the dialog, whose confirm branch calls the same
  // callback again with row=7.
  s.Page.DispatchCallback("BTNDELETE.DoOnAsyncClick", {{"row", "7"}});
  EXPECT_TRUE(received.empty());
  const std::vector<std::string> scripts = s.Scripts();
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_NE(scripts[0].find("ajaxCall(\"BTNDELETE.DoOnAsyncClick\", \"row=\" + encodeURIComponent(\"7\")"),
            std::string::npos);

  // This is what the confirm branch sends: the first parameters with the marker added. The handler
  // receives the marker too, after the row.
  s.Page.DispatchCallback("BTNDELETE.DoOnAsyncClick", {{"row", "7"}, {"swalconfirm", "true"}});
  EXPECT_EQ(received, (std::vector<TIWParams::TPair>{{"row", "7"}, {"swalconfirm", "true"}}));
}

TEST(PageHelpers, ReloadAndTooltipScripts) {
  TPageInSession s;
  // The flag is passed on as the second argument of ajax.reload, which tells DataTables whether to
  // go back to the first page.
  ReloadDataTable(s.Page, "tbAttachments", true);
  ReloadDataTable(s.Page, "tbAttachments", false);
  EXPECT_EQ(s.Scripts(), (std::vector<std::string>{"$(\"#tbAttachments\").DataTable().ajax.reload(null, true);",
                                                   "$(\"#tbAttachments\").DataTable().ajax.reload(null, false);"}));
  // Tooltips go to the page's body scripts and not to the pending ones, and wait there for the
  // document to be ready.
  InitializeTooltips(s.Page);
  EXPECT_EQ(s.Page.BodyScripts().back(),
            "$(document).ready(function() { [].slice.call(document.querySelectorAll(\"[data-bs-toggle=\\\"tooltip\\\"]\"))"
            ".map(function(e) { return new bootstrap.Tooltip(e); }); });");
}

TEST(PageHelpers, ReportWindowCarriesTheEncodedNameInAnEscapedLiteral) {
  for (const char* browser : {"Chrome", "Safari"}) {
    SCOPED_TRACE(browser);
    TPageInSession s;
    s.Application.Browser = browser;
    // The .fr3 ending is replaced by .pdf and the name is percent-encoded for the query, " giving
    // %22 and / giving %2F.
    NewReportWindow(s.Page, "%PDF-1.4", "a\"b'</script> & c.fr3");
    const std::vector<std::string> scripts = s.Scripts();
    ASSERT_EQ(scripts.size(), 1u);
    const std::size_t at = scripts[0].find("/$/cache/");
    ASSERT_NE(at, std::string::npos);
    // /$/cache/ is 9 characters long; the 32 after it are the id under which the cache holds the
    // file.
    const std::string id = scripts[0].substr(at + 9, 32);
    EXPECT_NE(scripts[0].find(id + "?f=a%22b%27%3C%2Fscript%3E%20%26%20c.pdf\""), std::string::npos) << scripts[0];
    EXPECT_EQ(scripts[0].find("</script"), std::string::npos);
    // Compares two truth values, so the blob response must be present for Safari and absent for
    // Chrome.
    EXPECT_EQ(std::string(browser) == "Safari", scripts[0].find("responseType = \"blob\"") != std::string::npos);
    const auto file = s.Application.Cache().Fetch(id);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->ContentType, "application/pdf");
    EXPECT_EQ(file->Bytes, "%PDF-1.4");
    EXPECT_FALSE(s.Application.Cache().Fetch(id)) << "fetched once";
  }
}

TEST(PageHelpers, CssClassLists) {
  struct TCase {
    const char* Name;
    std::string Got;
    const char* Want;
  };
  // Adding splits at the blanks and keeps the first of equal names: btn, an empty name and btn,
  // plus x, leave btn, the empty name and x, hence two blanks. Adding ignores letter case but
  // removing does not, so Show stops AddCss from adding show, yet RemoveCss does not take it out
  // for show.
  const TCase cases[] = {
      {"add keeps an empty name once", AddCss("btn  btn", "x"), "btn  x"},
      {"add present in other case", AddCss("Show", "show"), "Show"},
      {"add to empty", AddCss("", "d-none"), "d-none"},
      {"remove is exact", RemoveCss("Show", "show"), "Show"},
      {"remove drops duplicates", RemoveCss("a b a show", "show"), "a b"},
      {"toggle adds", ToggleCss("a", "b"), "a b"},
      {"toggle removes", ToggleCss("a b", "b"), "a"},
      {"flag false removes", ToggleCss("a b", "b", false), "a"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Got, c.Want);
  }
  // A tab separates names too, and a name has to match as a whole, so b is not found in ab.
  EXPECT_TRUE(ContainsCss("a\tb", "B"));
  EXPECT_FALSE(ContainsCss("ab", "b"));
}

TEST(PageHelpers, DisplayAddsOneDNoneAndGuardsEvents) {
  TPageInSession s;
  auto& button = s.Page.Make<TIWButton>(s.Page, "BTN");
  int clicks = 0;
  button.OnAsyncClick = [&](TIWCustomControl&, const TIWParams&) { ++clicks; };
  button.Css = "btn";
  SetDisplay(button, false);
  SetDisplay(button, false);
  EXPECT_EQ(button.Css, "btn d-none");
  EXPECT_FALSE(Display(button));
  // The refusal comes before the handler runs, so clicks stays 0 while the button is hidden.
  EXPECT_THROW(s.Page.DispatchCallback("BTN.DoOnAsyncClick", {}), ECallbackRefused);
  SetDisplay(button, true);
  // The button is visible again, so the next refusal can come only from Enabled.
  button.Enabled = false;
  EXPECT_THROW(s.Page.DispatchCallback("BTN.DoOnAsyncClick", {}), ECallbackRefused);
  button.Enabled = true;
  s.Page.DispatchCallback("BTN.DoOnAsyncClick", {});
  EXPECT_EQ(clicks, 1);
}
