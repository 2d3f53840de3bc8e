/*
 * Tests opening report pages and the PDF viewer through their static Open calls, with fake pages
 * and frames standing behind the real factories. SetUp registers the fakes by id and points
 * CurrentFormController at the fixture's controller, so Open can create a page there or find the
 * one already open. The fakes store what they are handed, and the tests read those fields back.
 * TearDown undoes the global registrations, because the factories and the controller hook outlive
 * a single test.
 */
#include "Common.IW.h"
#include "Form.Controller.IW.h"
#include "Form.Factory.IW.h"
#include "Frame.Factory.IW.h"
#include "PDFViewer.IW.h"
#include "ReportService.IW.h"

#include <WebApplication.h>

#include <gtest/gtest.h>

namespace {

class TFakeReportPage : public TIWAppForm, public IIWReportForm {
public:
  using TIWAppForm::TIWAppForm;
  // Stores the address, not a copy, so the frame must stay alive as long as a test reads the
  // pointer.
  void SetDataForm(IIWDataForm& aDataForm) override { DataForm = &aDataForm; }
  void SetDatamap(const std::string& aDatamap) override { Datamap = aDatamap; }
  void SetDataProcessor(const std::string& aDataProcessor) override { DataProcessor = aDataProcessor; }
  void SetParamForm(IIWParamForm& aParamForm) override { ParamForm = &aParamForm; }
  void SetTitle(const std::string& aTitle) override { Title = aTitle; }

  // Stays null until SetDataForm is called, which is how a test can tell that no data frame was
  // made.
  IIWDataForm* DataForm = nullptr;
  IIWParamForm* ParamForm = nullptr;
  std::string Datamap;
  std::string DataProcessor;
};

class TFakeParamFrame : public TFrame, public IIWParamForm {
public:
  using TFrame::TFrame;
  std::vector<std::pair<std::string, std::string>> GetParams() override { return {{"DateFrom", "2026-01-01"}}; }
};

class TFakeDataFrame : public TFrame, public IIWDataForm {
public:
  using TFrame::TFrame;
  bool ShowDataForm() override { return true; }
  void SetDataProcessor(Framework::IDataProcessor&) override {}
};

class TFakePDFViewer : public TIWAppForm, public IIWPDFViewer {
public:
  using TIWAppForm::TIWAppForm;
  // Returns the viewer itself so that calls can be chained, as the interface's return type asks.
  IIWPDFViewer& SetFileName(const std::string& aFileName) override {
    FileName = aFileName;
    return *this;
  }
  IIWPDFViewer& SetURL(const std::string& aURL) override {
    URL = aURL;
    return *this;
  }
  std::string FileName;
  std::string URL;
};

// Ids and classes are paired by position in SetUp, so a change of order here needs the same change
// in the class lists there.
const std::vector<std::string> FormIDs = {TIWReportForm::c_FormID, TIWPDFViewer::c_FormID};
// "Plain.FR" is paired with a bare TFrame, which implements neither report interface; the
// broken-report test relies on that.
const std::vector<std::string> FrameIDs = {"Sales.PF", "Sales.DF", "Plain.FR"};

// A session with its form controller, the report and viewer pages and three frames registered.
class ReportServiceTest : public ::testing::Test {
protected:
  void SetUp() override {
    TIWFormFactory::Register(FormIDs, {IWAppFormClassOf<TFakeReportPage>(), IWAppFormClassOf<TFakePDFViewer>()});
    TIWFrameFactory::Register(FrameIDs, {IWFrameClassOf<TFakeParamFrame>(), IWFrameClassOf<TFakeDataFrame>(),
                                         IWFrameClassOf<TFrame>()});
    CurrentFormController = [this] { return &Controller; };
  }
  void TearDown() override {
    // The hook captured this fixture, so it must be cleared before the fixture is destroyed or it
    // would return a dangling pointer.
    CurrentFormController = nullptr;
    TIWFormFactory::UnRegister(FormIDs);
    TIWFrameFactory::UnRegister(FrameIDs);
  }

  // The parameter frame, data processor and datamap are fixed; tests vary just the data frame id
  // and the title. The reference cast throws std::bad_cast if Open returns another kind of page.
  TFakeReportPage& OpenReport(const std::string& dataForm, const std::string& title) {
    TIWAppForm& page = TIWReportForm::Open("Sales.PF", dataForm, "Sales.DP", "Sales.Map", title);
    return dynamic_cast<TFakeReportPage&>(page);
  }

  // Must be declared before Controller, which is constructed from it and destroyed before it.
  TIWApplication Application{"s", "t", ""};
  TIWFormController Controller{Application};
};

}  // namespace

TEST_F(ReportServiceTest, OpensTheReportWithBothFramesAndReusesIt) {
  TFakeReportPage& report = OpenReport("Sales.DF", "Sales by day");
  EXPECT_EQ(report.HelpKeyword, "Sales.PF");
  EXPECT_EQ(report.DataProcessor, "Sales.DP");
  EXPECT_EQ(report.Datamap, "Sales.Map");
  auto* param = dynamic_cast<TFakeParamFrame*>(report.ParamForm);
  auto* data = dynamic_cast<TFakeDataFrame*>(report.DataForm);
  ASSERT_TRUE(param && data);
  // The frame's name is the part of its id after the dot: "Sales.PF" gives "PF".
  EXPECT_EQ(param->Name, "PF");
  EXPECT_EQ(data->Name, "DF");
  EXPECT_EQ(param->Owner(), &report);
  EXPECT_EQ(data->Parent(), &report);
  EXPECT_EQ(Application.ActiveForm(), &report);

  // A second Open with the same frames returns the open page and leaves its first title in place.
  EXPECT_EQ(&OpenReport("Sales.DF", "Another title"), &report);
  EXPECT_EQ(report.Title, "Sales by day");
  EXPECT_EQ(Controller.Forms().size(), 1u);
}

TEST_F(ReportServiceTest, ReportWithoutDataFrameMakesOnlyTheParameterFrame) {
  TFakeReportPage& report = OpenReport("", "Sales");
  EXPECT_NE(report.ParamForm, nullptr);
  EXPECT_EQ(report.DataForm, nullptr);
}

TEST_F(ReportServiceTest, BrokenReportsOpenNothing) {
  // The id is registered, but the frame is no IIWParamForm, so this fails differently from the
  // unknown id below.
  EXPECT_THROW(TIWReportForm::Open("Plain.FR", "", "DP", "", "T"), EIWAssertion);
  try {
    TIWReportForm::Open("Sales.PF", "Sales.Missing", "DP", "", "T");
    ADD_FAILURE() << "no error for an unknown data frame";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Frame class (Sales.Missing) not found.");
  }
  // Neither failed call leaves a page behind, although the second names a valid parameter frame.
  EXPECT_TRUE(Controller.Forms().empty());
}

TEST_F(ReportServiceTest, PDFViewerOpenOnceThenOnlyActivated) {
  IIWPDFViewer& viewer = TIWPDFViewer::Open("/app/$/cache/1", "Invoice 1.pdf");
  auto& page = dynamic_cast<TFakePDFViewer&>(viewer);
  EXPECT_EQ(page.URL, "/app/$/cache/1");
  EXPECT_EQ(page.FileName, "Invoice 1.pdf");
  // Puts another form in front, so the final check proves that the second Open brings the viewer
  // back.
  Application.Show(Application.Adopt(std::make_unique<TIWAppForm>()));

  EXPECT_EQ(&TIWPDFViewer::Open("/app/$/cache/2", "Invoice 2.pdf"), &viewer);
  EXPECT_EQ(page.URL, "/app/$/cache/1");
  EXPECT_EQ(Application.ActiveForm(), &page);
}
