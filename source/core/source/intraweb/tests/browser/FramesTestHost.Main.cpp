// The web host the frames' browser test drives: a start page whose button opens a customer
// record with the back bar, a tab strip, the attachments and the picture frame. Serves on
// 127.0.0.1, prints "PORT <n>" and runs until its standard input closes.
// Usage: kassora_frames_testhost <template folder> <attachment folder>
#include <Attachments.frm.IW.h>
#include <DBImage.frm.IW.h>
#include <Form.Controller.IW.h>
#include <Form.Factory.IW.h>
#include <Framework.Attachments.h>
#include <Lib.IW.h>
#include <NavBarBack.frm.IW.h>
#include <NavTabs.frm.IW.h>
#include <WebStdControls.h>
#include <WebTestHost.h>

#include <iostream>
#include <string>

namespace {

// Shared by both pages, so the record page opened from the start page declares the same libraries.
TLibAttributes PageLibs() {
  return {&Lib<Lib_jQuery>(), &Lib<Lib_DataTables>(), &Lib<Lib_Bootstrap>(), &Lib<Lib_SweetAlert2>(),
          &Lib<Lib_FontAwesome>(), &Lib<Lib_App>()};
}

// Shows one in-memory customer record in three tabs. The attachment and picture frames work
// directly on that record, through the field names they are given.
class TRecordPage : public TIWAppForm, public ILibAttributed {
public:
  explicit TRecordPage(TWebComponent* owner) : TIWAppForm(owner) {
    Title = "Customer record";
    ContentFiles.push_back("1.0.0/css/bootstrap.min.css");
    TIWAppLib lib(*this);

    FRecord = Framework::TMemDS::New();
    FRecord->DataSet().AddFieldDef("NAME", TFieldType::String, 80);
    FRecord->DataSet().AddFieldDef("ATTACHMENTS", TFieldType::Blob, 0);
    FRecord->DataSet().AddFieldDef("PHOTO", TFieldType::Blob, 0);
    FRecord->DataSet().CreateDataSet();
    FRecord->Append();
    FRecord->FieldByName("NAME").SetAsString("Harbour Café");
    FRecord->Post();
    // Puts the posted record back into edit state before the frames receive it, so they can write
    // to its blob fields.
    FRecord->Edit();

    TIWfrmNavBarBack::New(*this, this).SetTitle("Customer: Harbour Café");
    auto& body = Make<TIWRegion>(*this, "rgBody");
    body.Css = "container-fluid";
    auto& general = Make<TIWRegion>(*this, "rgGeneral");
    general.Css = "p-3";
    auto& name = Make<TIWLabel>(*this, "lbName");
    name.Caption = "Harbour Café, 12 Quay Street";
    // Moves the label from the form into the region that becomes the first tab, so that it is
    // shown and hidden with that tab.
    name.SetParent(&general);
    TIWfrmNavTabs::New(*this, &body)
        .Add("General Data", general)
        .Add("Attachments", &Make<TIWfrmAttachments>(this, *FRecord, "ATTACHMENTS"))
        .Add("Picture", &Make<TIWfrmDBImage>(this, *FRecord, "PHOTO"));
  }
  TLibAttributes LibAttributes() const override { return PageLibs(); }

private:
  std::unique_ptr<Framework::IDS> FRecord;
};

// Gives the test a page to come back to: the record is opened on top of it by a click instead of
// being the main form.
class TStartPage : public TIWAppForm, public ILibAttributed {
public:
  explicit TStartPage(TWebComponent* owner) : TIWAppForm(owner) {
    Title = "Start";
    ContentFiles.push_back("1.0.0/css/bootstrap.min.css");
    TIWAppLib lib(*this);
    auto& open = Make<TIWButton>(*this, "BTNOPEN");
    open.Caption = "Open customer";
    open.Css = "btn btn-primary m-3";
    open.OnAsyncClick = [](TIWCustomControl&, const TIWParams&) {
      // Looks up the controller at the time of the click and hands the new page over through the
      // unique_ptr. The page gets no owner component, so nothing else claims it.
      CurrentFormController()->AddForm(std::make_unique<TRecordPage>(nullptr));
    };
  }
  TLibAttributes LibAttributes() const override { return PageLibs(); }
};

}  // namespace

// Attachment settings and the form class are registered before the host starts, because a request
// may arrive as soon as the port is open.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "Usage: kassora_frames_testhost <template folder> <attachment folder>\n";
    return 2;
  }
  Framework::SetAttachmentSettings({argv[2], 64 * 1024});
  TWebTestHost::TSettings settings;
  settings.MainFormId = "FramesTest.Start.IW";
  settings.Templates = argv[1];
  TIWFormFactory::Register({"FramesTest.Start.IW"}, {IWAppFormClassOf<TStartPage>()});
  TWebTestHost host(settings);
  // std::endl flushes the line, so a process waiting on the pipe sees the port at once.
  std::cout << "PORT " << host.Start() << std::endl;
  std::string line;
  // Input lines are discarded; only the end of input matters. The host is then destroyed as main
  // returns.
  while (std::getline(std::cin, line)) {
  }
  return 0;
}
