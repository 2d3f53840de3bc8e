/*
 * Tests the controller that keeps the list of open pages, using a fake host in place of a session.
 * The controller hands a new page to the host, has it shown, and asks for its release on closing;
 * the host's log records those calls in order, so the tests can compare the whole sequence.
 */
#include "Form.Controller.IW.h"

#include <Framework.Decorator.h>

#include <gtest/gtest.h>

namespace {

// The session's side: owns the pages and records what was shown and released.
class TFakeHost : public IWebFormHost {
public:
  TIWAppForm& Adopt(std::unique_ptr<TIWAppForm> form) override {
    Pages.push_back(std::move(form));
    return *Pages.back();
  }
  void Show(TIWAppForm& form) override { Log.push_back("show " + form.HelpKeyword); }
  // Only logs. The page stays in Pages, so references to it remain valid after it has been closed.
  void Release(TIWAppForm& form) override { Log.push_back("release " + form.HelpKeyword); }

  std::vector<std::unique_ptr<TIWAppForm>> Pages;
  std::vector<std::string> Log;
};

std::unique_ptr<TIWAppForm> Page(const std::string& id) {
  auto page = std::make_unique<TIWAppForm>();
  page->HelpKeyword = id;
  return page;
}

}  // namespace

TEST(FormController, FindsOpenPagesByExactId) {
  TFakeHost host;
  TIWFormController controller(host);
  TIWAppForm& users = controller.AddForm(Page("System.User.BF.IW"));
  EXPECT_EQ(controller.FindForm("System.User.BF.IW"), &users);
  // Letter case counts when a page is looked up.
  EXPECT_EQ(controller.FindForm("system.user.bf.iw"), nullptr);
  EXPECT_EQ(host.Log, std::vector<std::string>{"show System.User.BF.IW"});
}

TEST(FormController, OpenFormReusesAnOpenPage) {
  TFakeHost host;
  TIWFormController controller(host);
  int made = 0;
  // Counts its calls, which shows whether a page was made or reused.
  auto factory = [&](const std::string& id) {
    ++made;
    return Page(id);
  };
  TIWAppForm& first = controller.OpenForm("Report.fm.IW", factory);
  TIWAppForm& again = controller.OpenForm("Report.fm.IW", factory);
  EXPECT_EQ(&first, &again);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(host.Log, (std::vector<std::string>{"show Report.fm.IW", "show Report.fm.IW"}));
}

TEST(FormController, ClosingReleasesOnlyListedPagesLastFirst) {
  TFakeHost host;
  TIWFormController controller(host);
  // Neither closing an empty list nor closing a page that was never added may reach the host.
  controller.CloseAll();
  TIWAppForm stranger;
  controller.CloseForm(stranger);
  EXPECT_TRUE(host.Log.empty());

  TIWAppForm& a = controller.AddForm(Page("A"));
  controller.AddForm(Page("B"));
  controller.AddForm(Page("C"));
  controller.CloseForm(a);
  // The page has left the list by now, so the second call adds no second release.
  controller.CloseForm(a);
  // B and C are left, and the later one goes first.
  controller.CloseAll();
  EXPECT_EQ(host.Log, (std::vector<std::string>{"show A", "show B", "show C", "release A", "release C", "release B"}));
  EXPECT_TRUE(controller.Forms().empty());
}

TEST(FormController, AddFormAppliesThePageDecorators) {
  // The catalogue is shared by the whole process. The registration is taken back as soon as the
  // page has been made, or pages of later tests would be decorated too.
  const int registration = Framework::TDecoratorFactoryCatalog::Register(
      "TIWAppForm", [](Framework::IDecoratable& d) { dynamic_cast<TIWAppForm&>(d).ContentFiles.push_back("decorated"); });
  TFakeHost host;
  TIWFormController controller(host);
  TIWAppForm& page = controller.AddForm(Page("A"));
  Framework::TDecoratorFactoryCatalog::UnRegister(registration);
  EXPECT_EQ(page.ContentFiles, std::vector<std::string>{"decorated"});
}
