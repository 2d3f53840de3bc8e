#pragma once

#include <Currency.h>
#include <POSModels.h>

#include <string>

// Payment methods and amounts for the payment screens' tests; "MYR" is the local currency.
inline Currency M(const char* text) { return Currency::Parse(text); }

inline TPayment Method(const char* code, int rounding, const char* currency = "MYR", const char* rate = "1") {
  TPayment p;
  p.Code = code;
  p.Name = code;
  p.Rounding = rounding;
  p.Currency = currency;
  p.CurrencyCode = std::string(currency) == "MYR" ? "----" : currency;
  p.Rate = Currency::Parse(rate);
  return p;
}
