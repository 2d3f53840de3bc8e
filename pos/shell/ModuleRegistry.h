#pragma once

#include <functional>
#include <string>

class IMainWindow;
class TBaseForm;
class QWidget;

// The module windows the main window can show, one slot each.
enum class TModuleForm : int {
  mfLogin,
  mfMainMenu,
  mfClassicCheckout,
  mfNumpadCheckout,
  mfCatalogueCheckout,
  mfSimpleTouchCheckout,
  mfTouchCheckout,
  mfTransaction,
  mfCounterManagement,
  mfPosting,
  mfStockItem,
  mfUserList,
  mfPromotion,
  mfSetting,
  mfLockCounter,
};
inline constexpr int ModuleFormCount = 15;

// The caption of a module window ("Checkout", "Transactions", ...).
const char* ModuleFormCaption(TModuleForm form);

// Each subsystem registers the factory of its module windows at start-up; the main window creates a
// module on first use with the main window's content panel as owner. A module without a factory
// shows a plain placeholder.
using TModuleFactory = std::function<TBaseForm*(QWidget* owner, IMainWindow& mainWindow)>;

void RegisterModuleForm(TModuleForm form, TModuleFactory factory);
void UnregisterModuleForm(TModuleForm form);
// The factory, or an empty one.
TModuleFactory ModuleFactory(TModuleForm form);
