/*
 * Connects the checkout windows to the main window's module registry and completes the program's
 * services with the payment screens. The registered factories create both the services and the
 * window only when a module is opened.
 */
#include "CheckoutScreensInstall.h"

#include "CheckoutLayouts.fm.h"

#include <ModuleRegistry.h>
#include <MultiPaymentScreen.fm.h>
#include <SinglePaymentScreen.fm.h>
#include <dmCheckout.ReferenceData.h>

TCheckoutServices ProgramCheckoutScreenServices(IMainWindow* AMainWindow) {
  TCheckoutServices services = ProgramCheckoutServices(AMainWindow);
  services.SinglePaymentScreen = [](const std::string& docNo, Currency amount, const TPayment& method,
                                    const TProceedPaymentProc& proceed) {
    return ShowSinglePaymentScreen(nullptr, docNo, amount, method, proceed);
  };
  services.MultiPaymentScreen = [](const std::string& docNo, Currency amount, const TProceedPaymentProc& proceed) {
    return ShowMultiPaymentScreen(nullptr, docNo, amount, proceed);
  };
  return services;
}

// An empty argument is replaced before the loop, so each factory captures a callable that can be
// used as it is.
void InstallCheckoutScreens(std::function<TCheckoutServices(IMainWindow&)> AServices) {
  if (!AServices) AServices = [](IMainWindow& main) { return ProgramCheckoutScreenServices(&main); };
  const std::pair<TModuleForm, TScreenLayout> layouts[] = {
      {TModuleForm::mfClassicCheckout, TScreenLayout::Classic},
      {TModuleForm::mfNumpadCheckout, TScreenLayout::Numpad},
      {TModuleForm::mfCatalogueCheckout, TScreenLayout::Catalogue},
      {TModuleForm::mfSimpleTouchCheckout, TScreenLayout::SimpleTouch},
      {TModuleForm::mfTouchCheckout, TScreenLayout::Touch},
  };
  for (const auto& [form, layout] : layouts) {
    // The captures are copies, since the table and the parameter are gone when the factory runs.
    // release() gives up the unique_ptr's ownership, so the window's lifetime then rests with the
    // caller and the Qt owner.
    RegisterModuleForm(form, [AServices, layout](QWidget* owner, IMainWindow& main) -> TBaseForm* {
      return MakeCheckoutLayout(layout, owner, AServices(main), TdmCheckout::GetCustomButtons).release();
    });
  }
}
