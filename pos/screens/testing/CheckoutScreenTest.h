#pragma once

// The base of the screens' controller tests: one catalogue database per test suite, and per test a
// fresh bill, the session defaults, recorded message boxes, scripted rights and services, a view
// and the controller over them.

#include "CheckoutScreenFakes.h"
#include "ScreensTestCatalogue.h"

#include <BaseCheckoutScreen.Controller.h>
#include <MemDataSet.h>

#include <MessageRecorder.h>

#include <gtest/gtest.h>

#include <memory>

class TCheckoutScreenTest : public testing::Test {
protected:
  static void SetUpTestSuite() { Catalogue = new TScreensTestCatalogue(); }
  static void TearDownTestSuite() {
    delete Catalogue;
    Catalogue = nullptr;
  }

  void SetUp() override {
    TScreensTestCatalogue::ResetSession();
    TScreensTestCatalogue::ResetBill();
    MakeController();
  }

  // A new controller over the current services (after changing a setting that creation reads).
  void MakeController() {
    Controller.reset();
    Controller = std::make_unique<TBaseCheckoutScreenController>(View, Fakes.Services());
  }

  TMemDataSet& Cart() { return Controller->Cart(); }
  // The field of a row (1-based).
  std::string Field(int recNo, const char* name) { return Cart().Row(recNo - 1).AsString(name); }
  Currency Money(int recNo, const char* name) { return Cart().Row(recNo - 1).AsCurrency(name); }
  void Scan(const std::string& text) { Controller->ResolveSearchText(text); }
  Currency KeyTotal(const std::string& key) {
    const auto found = Controller->State().QtyByItemKey().find(key);
    return found == Controller->State().QtyByItemKey().end() ? Currency() : found->second;
  }

  static inline TScreensTestCatalogue* Catalogue = nullptr;
  TMessageRecorder Messages;
  TScriptedRights Rights;
  TFakeCheckoutServices Fakes;
  TFakeCheckoutView View;
  std::unique_ptr<TBaseCheckoutScreenController> Controller;
};
