/*
 * Checks the catalogs that make pages, frames, the application and the navigation bar, and the
 * versioned paths of client files. The factories are static, so what one test registers would
 * still be there for the next. UnloadWebCore therefore runs after each test, and SetUp puts the
 * two hooks back. A typical test registers classes under ids, asks a factory for an object, and
 * checks what was set on it or which exception a wrong call gives.
 */
#include "App.IW.h"
#include "Common.IW.h"
#include "Form.Factory.IW.h"
#include "Frame.Factory.IW.h"
#include "Lib.IW.h"
#include "NavBar.IW.h"
#include "WebCore.IW.h"

#include <gtest/gtest.h>

namespace {

class TPageA : public TIWAppForm {
public:
  using TIWAppForm::TIWAppForm;
};

class TLibPage : public TIWAppForm, public ILibAttributed {
public:
  using TIWAppForm::TIWAppForm;
  // The order matters: the files are expected on the page in the order of this list.
  TLibAttributes LibAttributes() const override { return {&Lib<Lib_SweetAlert2>(), &Lib<Lib_App>()}; }
};

class TFrameA : public TFrame {
public:
  using TFrame::TFrame;
};

// Kept outside the application object, because TearDown has to be checked after that object is
// gone.
std::vector<std::string> Calls;

class TTestApp : public TIWApp {
public:
  void Setup() override { Calls.push_back("Setup"); }
  void TearDown() override { Calls.push_back("TearDown"); }
};

class TWebCoreTest : public testing::Test {
protected:
  void SetUp() override {
    Calls.clear();
    // UnloadWebCore clears this hook, so it is set anew for each test.
    ProductVersion = [] { return std::string("1.2.3"); };
    BasePathWithoutTrailingSlash = [] { return std::string("/app"); };
  }
  void TearDown() override { UnloadWebCore(); }
};

}  // namespace

TEST_F(TWebCoreTest, FormFactoryMakesPagesKeyedByTheirId) {
  // Ids and classes are matched by position, so Report.fm.IW makes a TLibPage.
  TIWFormFactory::Register({"Logon.fm.IW", "Report.fm.IW"}, {IWAppFormClassOf<TPageA>(), IWAppFormClassOf<TLibPage>()});
  TPageA owner;
  const auto page = TIWFormFactory::New("Report.fm.IW", &owner);
  EXPECT_NE(dynamic_cast<TLibPage*>(page.get()), nullptr);
  EXPECT_EQ(page->HelpType, THelpType::Keyword);
  EXPECT_EQ(page->HelpKeyword, "Report.fm.IW");
  EXPECT_EQ(page->Owner(), &owner);
  EXPECT_NE(TIWFormFactory::New("Logon.fm.IW", nullptr), nullptr);

  try {
    TIWFormFactory::New("logon.fm.IW", nullptr);
    FAIL() << "ids compare with letter case";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Form class (logon.fm.IW) not found.");
  }
}

TEST_F(TWebCoreTest, FormRegistrationStopsAtADuplicateKeepingThePairsBefore) {
  TIWFormFactory::Register({"A"}, {IWAppFormClassOf<TPageA>()});
  // The pairs are taken in turn: B is registered, A throws, and C is never reached. Nothing is
  // rolled back.
  EXPECT_THROW(TIWFormFactory::Register({"B", "A", "C"}, {IWAppFormClassOf<TPageA>(), IWAppFormClassOf<TPageA>(),
                                                          IWAppFormClassOf<TPageA>()}),
               std::invalid_argument);
  EXPECT_TRUE(TIWFormFactory::Registered("B"));
  EXPECT_FALSE(TIWFormFactory::Registered("C"));

  // An unknown id is passed over, and the one after it is still removed.
  TIWFormFactory::UnRegister({"never", "A"});
  EXPECT_FALSE(TIWFormFactory::Registered("A"));
  try {
    // Two ids against one class do not pair up. This is an assertion, not the
    // std::invalid_argument of a duplicate, and its text starts with the unit's name.
    TIWFormFactory::Register({"X", "Y"}, {IWAppFormClassOf<TPageA>()});
    FAIL();
  } catch (const EIWAssertion& e) {
    EXPECT_TRUE(std::string(e.what()).starts_with("Form.Factory.IW"));
  }
}

TEST_F(TWebCoreTest, FrameFactoryPlacesTheFrameOnItsParent) {
  TIWFrameFactory::Register({"Attachments.fr.IW"}, {IWFrameClassOf<TFrameA>()});
  TPageA page;
  const auto frame = TIWFrameFactory::New("Attachments.fr.IW", &page, &page);
  EXPECT_EQ(frame->Parent(), &page);
  EXPECT_EQ(frame->HelpKeyword, "Attachments.fr.IW");
  EXPECT_EQ(frame->HelpType, THelpType::Keyword);
  try {
    TIWFrameFactory::New("Missing", &page, &page);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Frame class (Missing) not found.");
  }
  EXPECT_THROW(TIWFrameFactory::Register({}, {IWFrameClassOf<TFrameA>()}), EIWAssertion);
  // Removing a frame id that was never registered must not throw.
  TIWFrameFactory::UnRegister({"Missing"});
}

TEST_F(TWebCoreTest, ApplicationFactoryRunsSetupAndTearDown) {
  try {
    TIWAppFactory::New();
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "IWApp class not registered.");
  }
  TIWAppFactory::Register(IWAppClassOf<TTestApp>());
  EXPECT_THROW(TIWAppFactory::Register(IWAppClassOf<TTestApp>()), EIWAssertion);
  {
    // The block bounds the application's life: Setup has run when New returns, and TearDown runs
    // when the pointer goes out of scope.
    TIWAppPtr app = TIWAppFactory::New();
    EXPECT_EQ(Calls, std::vector<std::string>{"Setup"});
    EXPECT_EQ(app->AppFormID(), "");
    EXPECT_EQ(app->AppType(), Framework::TAppType{});
    EXPECT_TRUE(app->ContentFiles().empty());
    EXPECT_EQ(app->MainForm(), nullptr);
  }
  EXPECT_EQ(Calls, (std::vector<std::string>{"Setup", "TearDown"}));
}

TEST_F(TWebCoreTest, NavigationBarNeedsExactlyOneFactory) {
  EXPECT_THROW(TIWNavBarFactory::New(nullptr, nullptr), EIWAssertion);
  // A factory that returns null is enough here, as only the registration is tested.
  TIWNavBarFactory::Register([](TWebComponent*, TWebControl*) { return std::unique_ptr<IIWNavBar>(); });
  EXPECT_THROW(TIWNavBarFactory::Register([](TWebComponent*, TWebControl*) { return std::unique_ptr<IIWNavBar>(); }),
               EIWAssertion);
  // The null comes from the registered factory; with none registered, the same call threw above.
  EXPECT_EQ(TIWNavBarFactory::New(nullptr, nullptr), nullptr);
}

TEST_F(TWebCoreTest, HttpMethodNames) {
  const char* const Want[] = {"GET", "POST", "PUT", "HEAD", "DELETE", "OPTIONS", "PATCH", "NONE"};
  // The numbers 0 to 7 follow the order of Want; a number on either side of that range gives an
  // empty string and no exception.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(THttpMethodHelper::ToString(i), Want[i]);
  EXPECT_EQ(THttpMethodHelper::ToString(THttpMethod::None), "NONE");
  EXPECT_EQ(THttpMethodHelper::ToString(8), "");
  EXPECT_EQ(THttpMethodHelper::ToString(-1), "");
}

TEST_F(TWebCoreTest, ClientFilesCarryTheProductVersion) {
  EXPECT_EQ(TIWResource::GetVersionPath("/images", "logon.qrcode.svg"), "/app/1.2.3/images/logon.qrcode.svg");

  TPageA plain;
  // The constructor does the work, so a temporary is enough. The braces are needed, since
  // parentheses would declare a variable named plain. A page without ILibAttributed gets no files.
  TIWAppLib{plain};
  EXPECT_TRUE(plain.ContentFiles.empty());

  TLibPage page;
  TIWAppLib{page};
  // These paths start at the version and lack the /app base path that GetVersionPath puts in
  // front.
  EXPECT_EQ(page.ContentFiles, (std::vector<std::string>{"1.2.3/css/sweetalert2.min.css",
                                                         "1.2.3/js/sweetalert2.all.min.js", "1.2.3/css/app.css"}));
  EXPECT_EQ(Lib<Lib_DataTables>().Value().size(), 15u);
}

TEST_F(TWebCoreTest, UnloadClearsHooksAndCatalogs) {
  TIWFormFactory::Register({"A"}, {IWAppFormClassOf<TPageA>()});
  // TearDown unloads once more after this, so the call has to work on empty catalogs as well.
  UnloadWebCore();
  EXPECT_FALSE(ProductVersion);
  EXPECT_FALSE(TIWFormFactory::Registered("A"));
}
