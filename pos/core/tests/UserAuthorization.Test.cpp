/*
 * Tests the decision between using a held right and asking a supervisor, with a fake prompt that
 * records each request and gives a preset answer. CheckAccessRight asks only when the signed-in
 * user lacks the right, whereas RequestAuthorization asks in either case.
 */
#include "UserAuthorization.h"

#include "UserAccessRight.h"

#include <SupervisorPrompt.h>

#include <gtest/gtest.h>

namespace {

class CheckAccessRightTest : public ::testing::Test {
protected:
  void SetUp() override { Answer = false; }
  void TearDown() override { TAccessRight::ClearLoginUserRights(); }
  // Must stay declared before the two references below, because members are initialised in order
  // of declaration and both refer into it.
  TSupervisorPromptFake Prompt;
  std::vector<std::vector<std::string>>& Asked = Prompt.Requests;
  bool& Answer = Prompt.Grant;
};

TEST_F(CheckAccessRightTest, HeldRightPassesWithoutAsking) {
  TAccessRight::FillRights(TAccessRight::LoginUserRights(), {RightId::VoidBill});
  EXPECT_TRUE(CheckAccessRight(RightId::ClearBill));
  EXPECT_TRUE(Asked.empty());
}

TEST_F(CheckAccessRightTest, DeniedRightAsksForASupervisorAndTakesTheAnswer) {
  // The list names the denied rights, so ClearBill would be held here and VoidBill is not. An
  // empty list therefore grants everything.
  TAccessRight::FillRights(TAccessRight::LoginUserRights(), {RightId::VoidBill});
  for (bool answer : {false, true}) {
    Answer = answer;
    EXPECT_EQ(CheckAccessRight(RightId::VoidBill), answer);
  }
  ASSERT_EQ(Asked.size(), 2u);
  EXPECT_EQ(Asked[0], std::vector<std::string>{RightId::VoidBill});
  // Nobody signed in: every right needs a supervisor.
  TAccessRight::ClearLoginUserRights();
  Answer = true;
  EXPECT_TRUE(CheckAccessRight(RightId::ClearBill));
  EXPECT_EQ(Asked.size(), 3u);
}

TEST_F(CheckAccessRightTest, RequestAsksEvenForAHeldRightAndFailsWithoutAPrompt) {
  TAccessRight::FillRights(TAccessRight::LoginUserRights(), {});
  Answer = true;
  EXPECT_TRUE(RequestAuthorization(RightId::OpenCounter));
  EXPECT_EQ(Asked.size(), 1u);
  // Without a prompt nobody can approve, so the answer is a refusal.
  SetAuthorizationPrompt(nullptr);
  EXPECT_FALSE(RequestAuthorization(RightId::OpenCounter));
  TAccessRight::ClearLoginUserRights();
  EXPECT_FALSE(CheckAccessRight(RightId::OpenCounter));
}

}  // namespace
