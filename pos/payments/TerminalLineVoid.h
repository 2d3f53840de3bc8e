#pragma once

#include <POSModels.h>

#include <string>

// Voids one payment line taken at a terminal during the current sale, before the sale is saved, at
// the line's provider: Fiuu looks up the terminal's number of the payment as the bill void does and
// voids it, GKash refunds it under its merchant reference, Adaptis voids it under its invoice number.
// False and the provider's text when the void did not go through (a method without a provider
// included). Blocks for the whole exchange: call it from a worker thread.
bool VoidTerminalLine(const TPayment& ALine, std::string& AError);
