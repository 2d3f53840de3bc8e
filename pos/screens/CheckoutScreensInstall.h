#pragma once

#include "CheckoutServices.h"

#include <functional>

class IMainWindow;

// Registers the five checkout layouts as the main window's checkout modules. Each window gets the
// services AServices makes for the main window (empty: the program's, with the real dialogs and
// payment screens); the main window picks the layout by the POSScreenLayout setting.
void InstallCheckoutScreens(std::function<TCheckoutServices(IMainWindow&)> AServices = {});

// The program's checkout services (dialogs included) with the single- and multi-method payment
// screens filled in. AMainWindow may be null.
TCheckoutServices ProgramCheckoutScreenServices(IMainWindow* AMainWindow);
