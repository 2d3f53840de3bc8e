#pragma once

#include <Currency.h>
#include <POSModels.h>

#include <functional>
#include <vector>

// What a payment screen calls, once, when the payment is complete: the tenders taken (one TPayment
// per tender with Code, Provider, Amount, ReceivedAmount, Rate, KnockOff, PaymentDocNo and RefNo
// filled), the shortfall the cashier accepted as unpaid (0 when fully paid), the rounding of the
// sale and the amount the customer tendered. The checkout saves the sale in it; an exception it
// throws reaches the payment screen, which then does not report the payment as completed.
using TProceedPaymentProc = std::function<void(const std::vector<TPayment>& APayments, Currency AShortfall,
                                               Currency ARounding, Currency ATender)>;
