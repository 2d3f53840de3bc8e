#pragma once

#include "CheckoutServices.h"

#include <functional>

// Registers the five checkout layouts as the main window's checkout modules. Each window gets the
// services AServices makes (empty: the program's, with the real payment screens); the main window
// picks the layout by the POSScreenLayout setting.
void InstallCheckoutScreens(std::function<TCheckoutServices()> AServices = {});

// The program's checkout services with the single- and multi-method payment screens filled in.
TCheckoutServices ProgramCheckoutScreenServices();
