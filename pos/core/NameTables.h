#pragma once

#include "POSModels.h"

#include <array>
#include <span>
#include <string>
#include <string_view>

// Display names of stored codes and the field tables of the weight-scale item export.

// Name of a payment type (0 "Cash" .. 3 "E-Wallet (Duitnow)"), rounding code (0 "No Rounding",
// 1 "5 Cent Rounding") and payment provider (0 "Not applicable" .. 3 "Adaptis"). A code outside
// the table gives the empty text.
std::string GetPaymentTypeName(int index);
std::string GetRoundingName(int index);
std::string GetPaymentProviderName(int index);
// Cash unit of a rounding code: "0.01" or "0.05"; empty outside the table.
std::string GetRoundingUnit(int index);

// Fields of a weighing scale's item file (15), the item values a scale field can take (8), and
// the default mapping of scale field (Key) to item field (Caption) (8).
const std::array<TExportFieldDef, 15>& ScaleFields();
const std::array<TExportFieldDef, 8>& ItemFields();
const std::array<TExportFieldDef, 8>& DefaultFieldMapping();

// Caption of the first entry whose Key equals key exactly; the default when none does.
std::string GetExportFieldCaption(std::span<const TExportFieldDef> table, std::string_view key,
                                  std::string_view defaultText);
// Key of the first entry whose Caption equals caption exactly; the default when none does.
std::string GetExportFieldKey(std::span<const TExportFieldDef> table, std::string_view caption,
                              std::string_view defaultText);
