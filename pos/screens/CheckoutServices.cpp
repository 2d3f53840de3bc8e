#include "CheckoutServices.h"

#include "CheckoutCustomerDisplay.fm.h"

#include <Kassora.Startup.h>
#include <PosRegistry.h>
#include <dmCheckout.HoldBill.h>
#include <dmCheckout.ReferenceData.h>

TCheckoutServices ProgramCheckoutServices() {
  TCheckoutServices services;
  services.CustomerDisplayEnabled = [] { return CustomerDisplayEnabled(GetRegistryValue("cd.enable")); };
  services.CustomerDisplayVisible = CheckoutCustomerDisplayVisible;
  services.LendCartToCustomerDisplay = LendCartToCustomerDisplay;
  services.ShowCustomerDisplayTotals = ShowCustomerDisplayTotals;
  services.ItemsBySerialNo = TdmCheckout::GetItemList;
  services.BatchList = TdmCheckout::GetBatchList;
  services.DeleteHoldBill = TdmCheckout::DeleteHoldBills;
  services.Ticks = SteadyTicks;
  services.LocalNow = [] { return LocalNow(); };
  return services;
}
