#pragma once

#include "ProcessRefund.Controller.h"

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

// What the refund window reads of the database: the bill's lines with what earlier refunds left of
// them, and the methods the money may go back to. Shared connection; database errors pass through.

// Item, unit, batch and serial number of a line: what a refund line is matched to a bill line by.
using TRefundLineKey = std::tuple<std::string, std::string, std::string, std::string>;
TRefundLineKey RefundLineKey(const TRefundLine& line);

// Sets each line's MaxRefundQty: its bought quantity less what `returned` (the quantities earlier
// refunds gave back per key) still holds, taken against the lines in SEQ order.
void ApplyEarlierRefunds(std::vector<TRefundLine>& lines, std::map<TRefundLineKey, Currency> returned);

// What the refund documents of the bill `docNo` that are not voided gave back, per key.
std::map<TRefundLineKey, Currency> ReturnedByRefunds(const std::string& docNo);

// The SALES_ITEMS lines of the local bill in SEQ order, capped by the earlier refunds.
std::vector<TRefundLine> LoadRefundLines(std::int64_t salesId, const std::string& docNo);

// The payment methods whose currency sells at 1, default methods first.
std::vector<TRefundMethod> LoadRefundMethods();

// Why the local bill `docNo` cannot be refunded ("" when it can, or when it is not stored locally).
std::string RefundRefusal(const std::string& docNo);
