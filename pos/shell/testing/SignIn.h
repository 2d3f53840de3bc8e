#pragma once
// Signing in through the shell's sign-in window as a user would: staff ID and PIN typed, Return
// pressed in the PIN box.

#include <Login.fm.h>
#include <ModuleRegistry.h>
#include <TopSideBar.fm.h>

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

inline void SignIn(TfrmTopSideBar& main, const char* staffID, const char* pin) {
  auto* login = dynamic_cast<TfrmLogin*>(main.Module(TModuleForm::mfLogin));
  ASSERT_NE(login, nullptr);
  login->edStaffID->setText(staffID);
  login->edPassword->setText(pin);
  QTest::keyClick(login->edPassword, Qt::Key_Return);
}
