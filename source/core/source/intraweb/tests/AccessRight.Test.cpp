/*
 * Checks that access-right guards built around a page's buttons let a click through or refuse it
 * according to the rights stored for the logged-on user. SetUp makes the session current, logs the
 * user on and gives the buttons their logging handlers, so a guard made later in a test meets a
 * handler already in place. A test may replace the stored rights first, then builds its guards and
 * clicks, and Click turns the outcome into text that can be compared.
 */
#include "AccessRight.IW.h"

#include <BackOfficeFixture.h>
#include <Framework.AccessRight.h>
#include <Framework.Session.h>
#include <Framework.Texts.h>
#include <WebStdControls.h>

#include <gtest/gtest.h>

using namespace Framework;

namespace {

const std::string Command = "Stock.Item.BF.IW";

// A page with New, Edit, Delete and Print buttons whose own handlers log their clicks, and a
// logged-on user "CLERK" holding New, Edit and Print but not Delete on the command.
class AccessRightTest : public ::testing::Test {
protected:
  void SetUp() override {
    Fixture.AddUser("CLERK", "Clerk");
    Fixture.AddCommand(Command, "Stock items");
    //                                   Execute New   Edit  Delete Process Print Preview Export
    Fixture.SetRights("CLERK", Command, {true, true, true, false, false, true, false, false});
    auto session = TAppSessionFactory::New();
    SetupSessionWithoutLogon(*session, Fixture.Connect());
    SetCurrentSession(session);
    auto logon = TLogonFactory::New();
    logon->Logon(*TLogonParam::New("CLERK", true, Fixture.URI()));
    SetCurrentLogon(std::move(logon));
    // The list holds pointers, so the handler lands on the page's own buttons and not on copies.
    for (TIWButton* button : {&New, &Edit, &Delete, &Print})
      button->OnAsyncClick = [this](TIWCustomControl& sender, const TIWParams&) { Clicked.push_back(sender.Name); };
  }
  void TearDown() override { FreeCurrentSession(); }

  // The refusal text of a click, or "ran" when the button's own handler ran.
  std::string Click(TIWButton& button) {
    // One test clicks several times, so the log must start empty or an earlier click would count
    // for this one.
    Clicked.clear();
    try {
      button.OnAsyncClick(button, {});
    } catch (const EAccessDenied& e) {
      // A refusal has to come before the button's own handler, not after its work is done.
      EXPECT_TRUE(Clicked.empty()) << button.Name << " ran although refused";
      return e.what();
    }
    // The log must hold the name exactly once; a handler that ran twice does not count as "ran".
    return Clicked == std::vector<std::string>{button.Name} ? "ran" : "handler not run";
  }

  TBackOfficeFixture Fixture;
  // Must stay above the four references: members are initialised in declaration order, and the
  // references are made from the page.
  TIWAppForm Page;
  TIWButton& New = Page.Make<TIWButton>(Page, "btnNew");
  TIWButton& Edit = Page.Make<TIWButton>(Page, "btnEdit");
  TIWButton& Delete = Page.Make<TIWButton>(Page, "btnDelete");
  TIWButton& Print = Page.Make<TIWButton>(Page, "btnPrint");
  std::vector<std::string> Clicked;
};

}  // namespace

TEST_F(AccessRightTest, BrowseGuardRunsHeldRightsAndRefusesDelete) {
  Page.Make<TIWBrowse_AccessRight>(Page, Command, New, Edit, Delete);
  EXPECT_EQ(Click(New), "ran");
  EXPECT_EQ(Click(Edit), "ran");
  EXPECT_EQ(Click(Delete), Text(TTextId::DeletesAreNotAllowed));
}

TEST_F(AccessRightTest, EntryGuardWithoutPrintControlGuardsOnlyEditAndNew) {
  // Replaces the rights from SetUp after the logon but before the guard exists; just Execute is
  // left.
  Fixture.SetRights("CLERK", Command, {true, false, false, false, false, false, false, false});
  Page.Make<TIWEntry_AccessRight>(Page, Command, Edit, nullptr, &New);
  EXPECT_EQ(Click(Edit), Text(TTextId::ModificationsAreNotAllowed));
  EXPECT_EQ(Click(New), Text(TTextId::InsertsAreNotAllowed));
  // The Print and Delete rights are missing too, yet both buttons run, because this guard was not
  // given them.
  EXPECT_EQ(Click(Print), "ran");
  EXPECT_EQ(Click(Delete), "ran");
}

TEST_F(AccessRightTest, PrintRefusalNamesThePrintAction) {
  Fixture.SetRights("CLERK", Command, {true, true, true, true, true, false, true, true});
  Page.Make<TIWEntry_AccessRight>(Page, Command, Edit, &Print);
  // The print guard sits on the Delete button on purpose. The user holds Delete here, so a refusal
  // can come from the Print right alone.
  Page.Make<TIWPrint_AccessRight>(Page, Command, Delete);
  const std::string refusal = Click(Print);
  EXPECT_NE(refusal.find(Text(TTextId::PrintAction_Print)), std::string::npos) << refusal;
  // A leftover placeholder would mean that the action's name was never put into the message.
  EXPECT_EQ(refusal.find("%s"), std::string::npos) << refusal;
  EXPECT_EQ(Click(Delete), refusal);
  EXPECT_EQ(Click(Edit), "ran");
}
