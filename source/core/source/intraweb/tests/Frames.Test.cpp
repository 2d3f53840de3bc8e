/*
 * Tests the frames for attachments, a picture field, tabs and the back link, together with the
 * attachment stores behind them. A test makes a frame on a page, reaches its controls by the
 * frame's name followed by the control's, and triggers them by a callback or a completed upload.
 * The effects are read from the record's field, the frame's own list, the rendered HTML or the
 * queued scripts. The template folder and attachment settings are shared, so the fixture sets them
 * before each test and clears them afterwards.
 */
#include "Attachments.frm.IW.h"
#include "Common.IW.h"
#include "DBImage.frm.IW.h"
#include "Form.Controller.IW.h"
#include "NavBarBack.frm.IW.h"
#include "NavTabs.frm.IW.h"

#include <Framework.Texts.h>
#include <TestSupport.h>
#include <WebApplication.h>
#include <WebEscape.h>
#include <WebLayout.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <regex>

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// The length is given because the text holds NUL bytes; without it the string would end at the
// first one.
const std::string PngBytes = std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);

// Makes one posted record in browse state. The attachments are kept in a single blob, one address
// to a line, each ended by a carriage return and line feed; PHOTO stays null.
std::unique_ptr<Framework::IDS> RecordWith(const std::string& attachments) {
  auto ds = Framework::TMemDS::New();
  ds->DataSet().AddFieldDef("ATTACHMENTS", TFieldType::Blob, 0);
  ds->DataSet().AddFieldDef("PHOTO", TFieldType::Blob, 0);
  ds->DataSet().CreateDataSet();
  ds->Append();
  ds->FieldByName("ATTACHMENTS").SetAsBytes(TBytes(attachments.begin(), attachments.end()));
  ds->Post();
  return ds;
}

std::string FieldText(Framework::IDS& ds, const char* field) {
  const TBytes bytes = ds.FieldByName(field).AsBytes();
  return std::string(bytes.begin(), bytes.end());
}

// A session holding one page, the frames' templates and a private attachment folder.
class FramesTest : public ::testing::Test {
protected:
  void SetUp() override {
    TIWTemplateProcessorHTML::SetTemplateFolder(KASSORA_FRAME_TEMPLATES);
    // Uploads may have up to 1024 bytes, and the files go to a sub-folder of this test's own
    // temporary folder.
    Framework::SetAttachmentSettings({Store.Path() / "attachments", 1024});
    Page = &Application.Adopt(std::make_unique<TIWAppForm>());
    Application.Show(*Page);
  }
  void TearDown() override {
    Framework::SetAttachmentSettings({});
    TIWTemplateProcessorHTML::SetTemplateFolder({});
  }

  // Sets the files and calls the completion handler directly, without a dispatched callback. A
  // failed ASSERT leaves this helper only; the calling test goes on.
  void Upload(const std::string& uploader, const std::string& name, const std::string& bytes) {
    auto* control = dynamic_cast<TIWFileUploader*>(Page->FindControl(uploader));
    ASSERT_NE(control, nullptr);
    control->Files = {{"file", name, "application/octet-stream", bytes}};
    control->OnAsyncUploadCompleted(*control, {});
  }
  void Click(const std::string& control, const TIWParams& params = {}) {
    Page->DispatchCallback(control + ".DoOnAsyncClick", params);
  }
  nlohmann::json Listed() {
    Page->DispatchCallback("GetDataAttachments", {});
    return nlohmann::json::parse(Page->CallbackResponse)["data"];
  }
  // Empties the queue, so a call returns just the scripts added since the previous one.
  std::string Scripts() {
    std::string all;
    for (const std::string& s : Application.TakePendingScripts()) all += s + "\n";
    return all;
  }

  // Declared first and so destroyed last, which keeps the folder in place while the other members
  // go.
  TTempFolder Store{"kassora-frames"};
  TIWApplication Application{"session", "token", ""};
  TIWAppForm* Page = nullptr;
  Framework::TCloudAttachmentController Cloud;
};

TEST_F(FramesTest, AttachmentListShowsTheEntriesOfEitherStoreByTheirPosition) {
  const std::string a = Cloud.Store("invoice.pdf", "%PDF");
  const std::string b = Cloud.Store("photo.jpg", "\xFF\xD8\xFF");
  const std::string file = Framework::TFileAttachmentController().Store("notes.txt", "n");
  // The third address belongs to neither store and is left out of the list, but it still takes up
  // a position. The last file is therefore listed with index 3, not 2, and that index still fits
  // the stored list when the browser sends it back.
  auto ds = RecordWith(a + "\r\n" + b + "\r\nhttps://elsewhere.example/x.pdf\r\n" + file + "\r\n");
  Page->Make<TIWfrmAttachments>(Page, *ds, "ATTACHMENTS");

  const nlohmann::json rows = Listed();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (nlohmann::json{{"index", 0}, {"filename", "invoice.pdf"}, {"cloud", true}}));
  EXPECT_EQ(rows[1], (nlohmann::json{{"index", 1}, {"filename", "photo.jpg"}, {"cloud", true}}));
  EXPECT_EQ(rows[2], (nlohmann::json{{"index", 3}, {"filename", "notes.txt"}, {"cloud", false}}));
  // Comparing parsed objects ignores the order of their members, so the order is checked on the
  // raw text.
  EXPECT_EQ(Page->CallbackResponse.find("{\"data\":[{\"index\":0,\"filename\""), 0u) << "member order";
}

TEST_F(FramesTest, DeleteAndUploadAreOfferedOnlyWhileEditing) {
  auto ds = RecordWith(Cloud.Store("a.txt", "a") + "\r\n");
  auto& frame = Page->Make<TIWfrmAttachments>(Page, *ds, "ATTACHMENTS");
  frame.PlaceIn(Page);
  auto* upload = Page->FindControl("frmAttachments_btnAttachmentsUpload");
  ASSERT_NE(upload, nullptr);

  EXPECT_THAT(frame.DataTable(), Not(HasSubstr("btnAttachmentsDelete")));
  EXPECT_FALSE(upload->Shown());
  // Hiding the button does not stop a browser from sending its callback, so the server has to
  // refuse it too, and the entry stays.
  EXPECT_THROW(Click("frmAttachments_btnAttachmentsDelete", {{"index", "0"}}), ECallbackRefused);
  EXPECT_FALSE(Page->FindControl("frmAttachments_iwfuAttachments")->Enabled) << "the server takes no files";
  EXPECT_EQ(frame.List().size(), 1u);

  ds->Edit();
  const std::string table = frame.DataTable();
  EXPECT_THAT(table, HasSubstr("frmAttachments_btnAttachmentsDelete.DoOnAsyncClick"));
  EXPECT_THAT(table, HasSubstr(Framework::Text(Framework::TTextId::DeleteAttachment)));
  EXPECT_TRUE(upload->Shown());
  const std::string page = Page->RenderBody();
  EXPECT_THAT(page, HasSubstr("id=\"tbAttachments\""));
  // The visible button opens the file dialog by clicking the uploader through a script. The quotes
  // are entities because the script stands in an attribute.
  EXPECT_THAT(page, HasSubstr("document.getElementById(&quot;frmAttachments_iwfuAttachments&quot;).click();"));
}

TEST_F(FramesTest, UploadsAndDeletionsReachTheFieldWhenTheRecordIsPosted) {
  const std::string first = Cloud.Store("first.txt", "1");
  auto ds = RecordWith(first + "\r\n");
  auto& frame = Page->Make<TIWfrmAttachments>(Page, *ds, "ATTACHMENTS");
  ds->Edit();
  Upload("frmAttachments_iwfuAttachments", "second.txt", "2");
  ASSERT_EQ(frame.List().size(), 2u);
  // The frame changes its own list during editing and writes the field on posting, so the field
  // still holds just the first entry here.
  EXPECT_EQ(FieldText(*ds, "ATTACHMENTS"), first + "\r\n") << "the field waits for the post";
  ds->Post();
  // New entries go to the end, and each one ends with a line break, the last included.
  EXPECT_EQ(FieldText(*ds, "ATTACHMENTS"), first + "\r\n" + frame.List()[1] + "\r\n");
  EXPECT_EQ(Cloud.Load(frame.List()[1]), "2");

  ds->Edit();
  // Two entries allow the indexes 0 and 1, so both 2 and -1 must be refused instead of being bent
  // to fit.
  EXPECT_THROW(Click("frmAttachments_btnAttachmentsDelete", {{"index", "2"}}), std::out_of_range);
  EXPECT_THROW(Click("frmAttachments_btnAttachmentsDelete", {{"index", "-1"}}), std::out_of_range);
  // Once entry 0 is gone the second file moves up to position 0, which the posted field is
  // compared with below.
  Click("frmAttachments_btnAttachmentsDelete", {{"index", "0"}});
  EXPECT_THAT(Scripts(), HasSubstr("tbAttachments"));
  ds->Post();
  EXPECT_EQ(AttachmentListOf(FieldText(*ds, "ATTACHMENTS")), std::vector<std::string>{frame.List()[0]});
}

// Uploaded names are data: whatever they hold, the files land under generated ids in the folder,
// the list shows the name as it came, and the download address carries it encoded.
TEST_F(FramesTest, UploadedNamesNeverBecomePaths) {
  struct TCase {
    const char* Name;
    // A std::string, because one of the names has a NUL inside and needs its full length of 14
    // kept.
    std::string FileName;
  };
  const TCase Cases[] = {
      {"parent folders", "../../escape.txt"},
      {"absolute path", "/etc/cron.d/job"},
      {"sub-folder", "a/b.txt"},
      {"backslashes", "..\\..\\win.ini"},
      {"NUL inside", std::string("report.pdf\0.sh", 14)},
      {"dot-dot only", ".."},
      {"markup and query", "<img src=x onerror=alert(1)>?f=1&x=\"y\".png"},
      {"line break", "a\r\nContent-Type: text/html.txt"},
  };
  auto ds = RecordWith("");
  auto& frame = Page->Make<TIWfrmAttachments>(Page, *ds, "ATTACHMENTS");
  ds->Edit();
  for (std::size_t i = 0; i < std::size(Cases); ++i) {
    SCOPED_TRACE(Cases[i].Name);
    Upload("frmAttachments_iwfuAttachments", Cases[i].FileName, "content " + std::to_string(i));
    // Each upload appends one entry, so the case number also serves as the index for the list and
    // the download.
    ASSERT_EQ(frame.List().size(), i + 1);
    EXPECT_EQ(Listed()[i]["filename"], Cases[i].FileName);

    Click("frmAttachments_btnAttachmentsDownload", {{"index", std::to_string(i)}});
    const std::string script = Scripts();
    std::smatch m;
    // The download is a script that opens a cache address. The first group catches the cache key,
    // the second the encoded file name.
    ASSERT_TRUE(std::regex_search(script, m, std::regex("/\\$/cache/([0-9a-f]+)\\?f=([^\"]*)\"")));
    EXPECT_EQ(m[2].str(), UrlComponent(Cases[i].FileName));
    // The numbered content proves that the download fetched this case's file and not another
    // one's.
    EXPECT_EQ(Application.Cache().Fetch(m[1])->Bytes, "content " + std::to_string(i));
  }
  // Walks the whole temporary folder after all uploads. A name used as a path inside it would
  // leave a file outside the cloud folder, or one whose name is not 32 hex digits with one of the
  // two endings.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(Store.Path())) {
    if (entry.is_directory()) continue;
    EXPECT_EQ(entry.path().parent_path(), Store.Path() / "attachments" / "cloud");
    EXPECT_TRUE(std::regex_match(entry.path().filename().string(), std::regex("[0-9a-f]{32}\\.(bin|name)")))
        << entry.path();
  }
  // Addresses are checked when loading too: an id that is empty or contains path parts is an
  // error.
  for (const char* uri : {"cloud://attachment/../../etc/passwd", "cloud://attachment/", "cloud://attachment/0/../x"})
    EXPECT_THROW(Cloud.Load(uri), std::runtime_error) << uri;
}

TEST_F(FramesTest, AnUploadAboveTheSizeSettingIsRefused) {
  auto ds = RecordWith("");
  auto& frame = Page->Make<TIWfrmAttachments>(Page, *ds, "ATTACHMENTS");
  ds->Edit();
  // One byte over the limit set in SetUp.
  Upload("frmAttachments_iwfuAttachments", "big.bin", std::string(1025, 'x'));
  EXPECT_TRUE(frame.List().empty());
  EXPECT_THAT(Scripts(), HasSubstr("icon: \"error\""));
  // The folder may not exist at all, and is_empty would throw on a missing path, so existence is
  // asked first.
  EXPECT_FALSE(std::filesystem::exists(Store.Path() / "attachments" / "cloud") &&
               !std::filesystem::is_empty(Store.Path() / "attachments" / "cloud"));
  // Exactly 1024 bytes still fit, so the limit itself is allowed.
  Upload("frmAttachments_iwfuAttachments", "fits.bin", std::string(1024, 'x'));
  EXPECT_EQ(frame.List().size(), 1u);
}

TEST_F(FramesTest, ImageFrameTakesRasterPicturesOnlyByTheirContent) {
  struct TCase {
    const char* Name;
    std::string Bytes;
    const char* Type;  // null: refused
  };
  // Lengths are given where NUL bytes must be kept. The refused rows include vector formats, which
  // can hold more than pixels, and a plain text whose first two letters match a bitmap's, so those
  // letters alone must not decide.
  const TCase Cases[] = {
      {"PNG", PngBytes, "image/png"},
      {"JPEG", "\xFF\xD8\xFF\xE0\0\x10JFIF", "image/jpeg"},
      {"GIF", "GIF89a\1\0\1\0", "image/gif"},
      {"BMP", std::string("BM\0\0\0\0\0\0\0\0\0\0\0\0\x28\0\0\0", 18), "image/bmp"},
      {"TIFF", std::string("II*\0\x08\0\0\0", 8), "image/tiff"},
      {"ICO", std::string("\0\0\1\0\1\0", 6), "image/x-icon"},
      {"SVG", "<svg xmlns=\"http://www.w3.org/2000/svg\"><script>alert(1)</script></svg>", nullptr},
      {"SVG with an XML declaration", "<?xml version=\"1.0\"?><svg/>", nullptr},
      {"EMF", std::string("\1\0\0\0\x6c\0\0\0", 8) + std::string(32, '\0') + " EMF", nullptr},
      {"WMF placeable", "\xD7\xCD\xC6\x9A\0\0", nullptr},
      {"text starting BM", "BMW 320i", nullptr},
      {"empty", "", nullptr},
  };
  for (const TCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    const char* type = RasterImageType(c.Bytes);
    // EXPECT_STREQ takes two null pointers as equal and a null against a text as different, so one
    // line serves both accepted and refused rows.
    EXPECT_STREQ(type, c.Type);
  }

  auto ds = RecordWith("");
  Page->Make<TIWfrmDBImage>(Page, *ds, "PHOTO");
  EXPECT_FALSE(Page->FindControl("frmDBImage_btnUpload")->Shown());
  ds->Edit();
  EXPECT_TRUE(Page->FindControl("frmDBImage_btnUpload")->Shown());
  Upload("frmDBImage_iwfuPhoto", "logo.png", PngBytes);
  // Unlike the attachment list, the picture is in the field at once, before the record is posted.
  EXPECT_EQ(FieldText(*ds, "PHOTO"), PngBytes);
  EXPECT_THAT(Page->FindControl("frmDBImage_IWDBImage")->RenderElement(), HasSubstr("src=\"data:image/png;base64,"));
  // Index 6 is the SVG row, so a row added above it would shift this. The file name ends in .png,
  // but the content decides, and the earlier picture must stay.
  Upload("frmDBImage_iwfuPhoto", "logo.png", Cases[6].Bytes);
  EXPECT_EQ(FieldText(*ds, "PHOTO"), PngBytes) << "the SVG named .png is refused";
  EXPECT_THAT(Scripts(), HasSubstr(ScriptString(Framework::Text(Framework::TTextId::ImageNotSupported))));
  Click("frmDBImage_btnDelete");
  // Deleting leaves the field null, not merely empty.
  EXPECT_TRUE(ds->FieldByName("PHOTO").IsNull());
}

TEST_F(FramesTest, TabButtonsTakeTheTitleWithoutBlanksAsIdAndKeepThePickedTab) {
  auto& tabs = TIWfrmNavTabs::New(*Page, Page);
  auto ds = RecordWith("");
  auto& attachments = Page->Make<TIWfrmAttachments>(Page, *ds, "ATTACHMENTS");
  auto& general = Page->Make<TIWRegion>(*Page, "rgGeneral");
  auto& other = Page->Make<TIWRegion>(*Page, "rgOther");
  auto& hostile = Page->Make<TIWRegion>(*Page, "rgHostile");
  // A null frame is skipped without an error and adds no tab, so a chain of calls can go on. The
  // cast picks the overload for frames.
  EXPECT_EQ(&tabs.Add("Nothing", static_cast<TFrame*>(nullptr)), &tabs);
  // Two tabs share a title and so get the same id, "GeneralData". Their targets, rgGeneral and
  // rgOther, tell them apart.
  tabs.Add("General Data", general).Add("Attach ments", &attachments).Add("General Data", other);
  tabs.Add("\"><script>x</script>", hostile);
  ASSERT_EQ(tabs.Tabs().size(), 4u);

  const std::string html = Page->RenderBody();
  EXPECT_THAT(html, HasSubstr("<button class=\"nav-link active\" type=\"button\" data-bs-toggle=\"tab\" "
                              "data-bs-target=\"#rgGeneral\" id=\"GeneralData\" onclick="));
  EXPECT_THAT(html, HasSubstr(">General Data</button>"));
  EXPECT_THAT(html, HasSubstr("data-bs-target=\"#rgOther\" id=\"GeneralData\""));
  // A tab made from a frame points to the frame's region, not to the frame's own name.
  EXPECT_THAT(html, HasSubstr("data-bs-target=\"#frmAttachments_IWFrameRegion\" id=\"Attachments\""));
  EXPECT_THAT(html, HasSubstr("id=\"&quot;&gt;&lt;script&gt;x&lt;/script&gt;\""));
  // The quote stays as it is in the button's text but is an entity in the id above, because only
  // there could it end an attribute.
  EXPECT_THAT(html, HasSubstr(">\"&gt;&lt;script&gt;x&lt;/script&gt;</button>"));
  EXPECT_THAT(html, HasSubstr("id=\"rgGeneral\" class=\"tab-pane fade show active\""));
  EXPECT_THAT(html, HasSubstr("id=\"rgOther\" class=\"tab-pane fade\""));
  EXPECT_THAT(html, Not(HasSubstr("<script>x")));

  // Counting from 0, index 2 is the second "General Data" tab, the one showing rgOther.
  Page->DispatchCallback("frmNavTabs.TabShown", {{"index", "2"}});
  EXPECT_EQ(tabs.ActiveTab(), 2u);
  // There are four tabs, so 9 is ignored without an error and the picked tab stays.
  Page->DispatchCallback("frmNavTabs.TabShown", {{"index", "9"}});
  EXPECT_EQ(tabs.ActiveTab(), 2u) << "no such tab";
  // The choice is kept on the server, so a page written anew opens on the picked tab and no longer
  // on the first.
  const std::string again = Page->RenderBody();
  EXPECT_THAT(again, HasSubstr("<button class=\"nav-link active\" type=\"button\" data-bs-toggle=\"tab\" "
                               "data-bs-target=\"#rgOther\""));
  EXPECT_THAT(again, HasSubstr("id=\"rgOther\" class=\"tab-pane fade show active\""));
  EXPECT_THAT(again, HasSubstr("id=\"rgGeneral\" class=\"tab-pane fade\""));

  // A bare TFrame is refused as a tab, unlike the attachments frame above.
  TFrame plain(Page);
  EXPECT_THROW(tabs.Add("Plain", &plain), EIWAssertion);
}

TEST_F(FramesTest, BackLinkClosesThePageItIsOn) {
  TIWFormController controller(Application);
  // Refers to a local controller, so it has to be cleared again before the test returns.
  CurrentFormController = [&] { return &controller; };
  TIWAppForm& first = controller.AddForm(std::make_unique<TIWAppForm>());
  TIWAppForm& second = controller.AddForm(std::make_unique<TIWAppForm>());
  auto& content = second.Make<TIWLabel>(second, "lbContent");
  content.Caption = "Page content";
  // Made after the label, yet the bar must come out above it, which the comparison of positions
  // below checks.
  TIWfrmNavBarBack::New(second, &second).SetTitle("Customer <1>");

  const std::string html = second.RenderBody();
  EXPECT_LT(html.find("Customer &lt;1&gt;"), html.find("Page content"));
  EXPECT_THAT(html, HasSubstr("class=\"btn btn-navbar\""));
  // Closing the second page takes it off the controller's list and makes the first one active
  // again.
  second.DispatchCallback("frmNavBarBack_lkBack.DoOnAsyncClick", {});
  EXPECT_EQ(controller.Forms(), std::vector<TIWAppForm*>{&first});
  EXPECT_EQ(Application.ActiveForm(), &first);
  CurrentFormController = nullptr;

  EXPECT_THROW(TIWfrmNavBarBack::New(first, &content), EIWAssertion);
  TWebComponent notAPage;
  // A frame's owner has to be a page. The temporary record lives until the end of this statement,
  // which outlasts the constructor.
  EXPECT_THROW(TIWfrmAttachments(&notAPage, *RecordWith(""), "ATTACHMENTS"), EIWAssertion);
}

}  // namespace
