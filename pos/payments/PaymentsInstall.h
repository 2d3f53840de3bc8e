#pragma once

#include "PaymentServices.h"

// The payment services this library provides itself: the payment received dialog (its Print goes
// through PrintSaleReceipt of the process-wide services), the pole display's total and thank-you,
// and the error box. Start-up adds the e-invoice and receipt members and sets the result.
TPaymentServices ProgramPaymentServices();
