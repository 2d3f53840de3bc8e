// What the program installs: every start-up hook, module window and process-wide service of a
// window the shell opens, against the subsystem that fills it. A subsystem that has landed must
// fill its entries; an entry of a feature this program leaves out must stay empty. The table grows
// as subsystems land: move an entry from Pending to Landed in the change that wires it.

#include <ProgramInstall.h>

#include <CounterObserver.h>
#include <Kassora.Startup.h>
#include <ModuleRegistry.h>
#include <PaymentServices.h>
#include <TestApp.h>
#include <TestSupport.h>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

// What the test demands of a row. Landed must be filled and Absent must be empty; Pending and
// Shell pass either way and show up only in the recorded listing.
enum class EWiring {
  Landed,   // the subsystem has landed: the program fills it
  Pending,  // its subsystem has not landed yet: may be empty
  Shell,    // the shell's own when empty (its own default, or registered by its start)
  Absent,   // a feature this program leaves out on purpose: stays empty
};

// These labels go into the listing and the failure messages and are never compared, so rewording
// one cannot change a result. This name can stand beside EWiring::Shell because the enum is
// scoped.
constexpr const char* Shell = "Application shell: start-up, main window, clock, sign-in, main menu";
constexpr const char* ShellWindows =
    "Shell windows: authorisation, users, backups, database switching, versions, customer display";
constexpr const char* Users = "Users and rights, backup and restore, database version check and upgrade";
constexpr const char* Reports =
    "Report service, report datasets, script functions, default templates and template windows";
constexpr const char* EInvoices = "E-invoice requests: the document of a sale, the portal client and the request service";
constexpr const char* Sync = "Metadata synchronisation and download";
constexpr const char* CheckoutController = "Checkout controller: cart lines, search box and commands";
constexpr const char* CheckoutWindow = "Checkout window and its five layouts";
constexpr const char* CounterSessions = "Counter sessions: data, workflow, open, close and cash dialogs";
constexpr const char* Posting = "Signed back-office client and posting of counter sessions";
constexpr const char* WeightScaleExport = "Weight-scale item export, field-map editor and export screen";
constexpr const char* Payments = "Payment service and payment screens";
constexpr const char* PoleAndScale = "Pole display and weighing scale";
// Goes with the Pending rows of the module table, which have no subsystem to name.
constexpr const char* NotFiled = "(no subsystem yet)";

// One row of a table: what to look at, who should fill it and what is expected.
struct TWiring {
  std::string Entry;
  // A callable, not a stored bool, so the entry is looked at when the test reaches the row. Those
  // made from a struct's members hold references, so that struct must outlive the table.
  std::function<bool()> Filled;
  const char* Subsystem;
  EWiring State;
};

// Each entry of `hooks`, named as in TStartupHooks.
std::vector<TWiring> HookTable(const TStartupHooks& h) {
  // A member added to TStartupHooks needs its row here: 15 functions and the version text.
  static_assert(sizeof(TStartupHooks) == 15 * sizeof(std::function<void()>) + sizeof(std::string));
  // Generic because the hooks have different signatures. The inner lambda refers to the caller's
  // member itself, not to a copy, and bool() on a std::function is false when it holds no target.
  const auto filled = [](const auto& hook) { return [&hook] { return bool(hook); }; };
  // Label and state are independent: AuthenticateUser names the users subsystem but is marked
  // Shell, so the test accepts it filled or empty.
  return {
      {"AuthenticateUser", filled(h.AuthenticateUser), Users, EWiring::Shell},
      {"LoadLoginUserRight", filled(h.LoadLoginUserRight), Users, EWiring::Shell},
      {"CheckDatabaseVersion", filled(h.CheckDatabaseVersion), Reports, EWiring::Landed},
      {"ChooseDatabase", filled(h.ChooseDatabase), ShellWindows, EWiring::Landed},
      {"BackupWindow", filled(h.BackupWindow), ShellWindows, EWiring::Landed},
      {"OpenCounter", filled(h.OpenCounter), CounterSessions, EWiring::Landed},
      {"ShowCounterOpened", filled(h.ShowCounterOpened), CounterSessions, EWiring::Landed},
      {"PendingEInvoiceCount", filled(h.PendingEInvoiceCount), EInvoices, EWiring::Landed},
      {"SetEInvoiceStatusHandler", filled(h.SetEInvoiceStatusHandler), EInvoices, EWiring::Landed},
      {"ResendPendingEInvoices", filled(h.ResendPendingEInvoices), EInvoices, EWiring::Landed},
      {"RunMetadataSync", filled(h.RunMetadataSync), Sync, EWiring::Landed},
      {"UserStillExists", filled(h.UserStillExists), Sync, EWiring::Landed},
      {"ReleaseCheckoutState", filled(h.ReleaseCheckoutState), CheckoutController, EWiring::Landed},
      {"RefreshCheckoutState", filled(h.RefreshCheckoutState), CheckoutController, EWiring::Landed},
      {"ShowCustomerDisplay", filled(h.ShowCustomerDisplay), ShellWindows, EWiring::Landed},
      {"Version", [&h] { return !h.Version.empty(); }, Shell, EWiring::Shell},
  };
}

// Every module window slot, in the order of TModuleForm.
std::vector<TWiring> ModuleTable() {
  // Captures the form by value, since the parameter is gone once slot returns. The registry is
  // asked anew at each call of the inner lambda.
  const auto slot = [](TModuleForm form) { return [form] { return bool(ModuleFactory(form)); }; };
  std::vector<TWiring> table = {
      {"mfLogin", slot(TModuleForm::mfLogin), Shell, EWiring::Shell},
      {"mfMainMenu", slot(TModuleForm::mfMainMenu), Shell, EWiring::Shell},
      {"mfClassicCheckout", slot(TModuleForm::mfClassicCheckout), CheckoutWindow, EWiring::Landed},
      {"mfNumpadCheckout", slot(TModuleForm::mfNumpadCheckout), CheckoutWindow, EWiring::Landed},
      {"mfCatalogueCheckout", slot(TModuleForm::mfCatalogueCheckout), CheckoutWindow, EWiring::Landed},
      {"mfSimpleTouchCheckout", slot(TModuleForm::mfSimpleTouchCheckout), CheckoutWindow, EWiring::Landed},
      {"mfTouchCheckout", slot(TModuleForm::mfTouchCheckout), CheckoutWindow, EWiring::Landed},
      {"mfTransaction", slot(TModuleForm::mfTransaction), NotFiled, EWiring::Pending},
      {"mfCounterManagement", slot(TModuleForm::mfCounterManagement), CounterSessions, EWiring::Landed},
      {"mfPosting", slot(TModuleForm::mfPosting), Posting, EWiring::Landed},
      {"mfStockItem", slot(TModuleForm::mfStockItem), WeightScaleExport, EWiring::Landed},
      {"mfUserList", slot(TModuleForm::mfUserList), ShellWindows, EWiring::Landed},
      {"mfPromotion", slot(TModuleForm::mfPromotion), NotFiled, EWiring::Pending},
      {"mfSetting", slot(TModuleForm::mfSetting), NotFiled, EWiring::Pending},
      {"mfLockCounter", slot(TModuleForm::mfLockCounter), NotFiled, EWiring::Pending},
  };
  return table;
}

// The counter workflow's windows and services (CounterObserverServices).
std::vector<TWiring> CounterTable() {
  // Thirteen members, thirteen rows. The check counts by size, so a fourteenth function stops the
  // build until the number here is changed and a row added; a removed or renamed member already
  // fails at its row.
  static_assert(sizeof(TCounterObserverServices) == 13 * sizeof(std::function<void()>));
  // The rows keep references into this object, so it has to live on after the function returns.
  const TCounterObserverServices& s = CounterObserverServices();
  const auto filled = [](const auto& service) { return [&service] { return bool(service); }; };
  return {
      {"CloseCounterDialog", filled(s.CloseCounterDialog), CounterSessions, EWiring::Landed},
      {"CounterClosedDialog", filled(s.CounterClosedDialog), CounterSessions, EWiring::Landed},
      {"CashMgmtDialog", filled(s.CashMgmtDialog), CounterSessions, EWiring::Landed},
      {"CashSuccessDialog", filled(s.CashSuccessDialog), CounterSessions, EWiring::Landed},
      {"PostAccounting", filled(s.PostAccounting), CounterSessions, EWiring::Landed},
      // The closing reports by batch and by counter and their e-mail are not part of this program.
      {"PrintBatchReport", filled(s.PrintBatchReport), "closing-report dialogs", EWiring::Absent},
      {"PrintCounterReport", filled(s.PrintCounterReport), "closing-report dialogs", EWiring::Absent},
      {"SendEmailWithAttachment", filled(s.SendEmailWithAttachment), "report e-mail", EWiring::Absent},
      {"ShowBusy", filled(s.ShowBusy), CounterSessions, EWiring::Landed},
      {"CloseBusy", filled(s.CloseBusy), CounterSessions, EWiring::Landed},
      {"HoldBillCount", filled(s.HoldBillCount), CounterSessions, EWiring::Landed},
      {"DeleteHoldBills", filled(s.DeleteHoldBills), CounterSessions, EWiring::Landed},
      {"MachineClock", filled(s.MachineClock), CounterSessions, EWiring::Landed},
  };
}

// What finishing a paid sale calls (PaymentServices).
std::vector<TWiring> PaymentTable() {
  // The same guard by size as for the counter services, here for six functions and six rows.
  static_assert(sizeof(TPaymentServices) == 6 * sizeof(std::function<void()>));
  const TPaymentServices& s = PaymentServices();
  const auto filled = [](const auto& service) { return [&service] { return bool(service); }; };
  return {
      {"EnsureEInvoiceProcessed", filled(s.EnsureEInvoiceProcessed), EInvoices, EWiring::Landed},
      {"PrintSaleReceipt", filled(s.PrintSaleReceipt), Reports, EWiring::Landed},
      {"ShowPaymentReceived", filled(s.ShowPaymentReceived), Payments, EWiring::Landed},
      {"PoleShowTotal", filled(s.PoleShowTotal), PoleAndScale, EWiring::Landed},
      {"PoleShowThankYou", filled(s.PoleShowThankYou), PoleAndScale, EWiring::Landed},
      {"ShowError", filled(s.ShowError), Payments, EWiring::Landed},
  };
}

// Installs into empty hooks first, then builds the four tables and walks them. The checks in the
// loop are EXPECTs, so a single run names every wrong entry instead of ending at the first.
TEST(ProgramInstall, EveryLandedSubsystemFillsItsHooksModulesAndServicesAndLeftOutFeaturesStayEmpty) {
  TestApp();
  TIsolatedFolders folders("kassora-program-install");
  TStartupHooks hooks;
  InstallProgram(hooks);

  // The order matters: the size check below takes the module table as groups[1]. The hook rows
  // refer to the local hooks object, which lives until the test ends.
  const std::vector<std::pair<const char*, std::vector<TWiring>>> groups = {
      {"start-up hook", HookTable(hooks)},
      {"module window", ModuleTable()},
      {"counter service", CounterTable()},
      {"payment service", PaymentTable()},
  };
  // Module slots are enum values, not struct members, so no static_assert can count them by size;
  // their number is compared at run time instead.
  EXPECT_EQ(groups[1].second.size(), std::size_t(ModuleFormCount)) << "a module window without its row";
  std::string listing;
  for (const auto& [group, table] : groups) {
    // A fresh set for each group, so two groups may share an entry name but one table may not.
    // Without this, a row entered twice could make up for a missing one in the module count.
    std::set<std::string> names;
    for (const TWiring& row : table) {
      EXPECT_TRUE(names.insert(row.Entry).second) << group << " " << row.Entry << " has two rows";
      // Asked once, so the listing and the checks below report the same answer.
      const bool filled = row.Filled();
      // Gives one line per entry, for example "payment service ShowError: filled (Payment service
      // and payment screens)".
      listing += std::string(group) + " " + row.Entry + (filled ? ": filled" : ": empty") + " (" + row.Subsystem + ")\n";
      if (row.State == EWiring::Landed) {
        EXPECT_TRUE(filled) << group << " " << row.Entry << " is empty, but \"" << row.Subsystem << "\" has landed";
      } else if (row.State == EWiring::Absent) {
        // Filling such an entry on purpose means changing its row too: the state from Absent to
        // Landed, and the label to the subsystem that fills it.
        EXPECT_FALSE(filled) << group << " " << row.Entry << " is filled: say in the table which subsystem fills it";
      }
    }
  }
  // Keeps the full listing in the test's report even when everything passes; this is where the
  // actual state of Pending and Shell rows can be read.
  RecordProperty("wiring", listing);
  // Module windows are registered for the whole process, unlike the local hooks, so they are taken
  // out again before another test runs. The loop goes over every slot from 0 to ModuleFormCount -
  // 1, including those left empty.
  for (int form = 0; form < ModuleFormCount; ++form) UnregisterModuleForm(TModuleForm(form));
}

}  // namespace
