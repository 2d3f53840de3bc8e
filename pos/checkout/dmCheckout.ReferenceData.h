#pragma once

#include "CheckoutDataSource.h"
#include "CheckoutInterface.h"

#include <DateTime.h>
#include <POSModels.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The checkout's data class: class methods over the shared connection, each running its own
// statement on the current table names and letting database errors pass (EDatabaseError; the
// caller's containers keep what was added before the error). UI thread only.
//
// This header holds the reference-data lookups: items with their units, barcodes, taxes, prices
// and categories, the category list, buttons, serial numbers, payment methods, batches, the
// weight-barcode layout and the lines of a stored sale. Other headers reopen the namespace.
namespace TdmCheckout {

// Every active item in each of its units, keyed by MakeItemUomKey, and every barcode, keyed by the
// trimmed barcode. An item code that begins with the "weight.prefix" registry value (exactly, as
// stored) and has no barcode in a unit is also listed under its trimmed code. Adds or replaces
// entries; the caller empties the dictionaries first.
void GetItem(TItemsByCode& AItemByCode, TItemsByBarcode& AItemByBarcode);
// Appends to the loaded items their customer and price-tag prices (TAGTYPE "C", a quantity other
// than 0, a price) valid for a counter opened at AOpenCounterDate (local) or for today (the local
// day of the application clock): larger quantity tiers first, then by SEQ.
void GetCustPrice(TDateTime AOpenCounterDate, TItemsByCode& AItemsByCode);
// Appends to each loaded unit of an item every category of that item.
void GetItemCategory(TItemsByCode& AItemsByCode);

std::vector<TItemCategory> GetCategory();
// Shown buttons by SEQ.
std::vector<TPosButton> GetCustomButtons();
// True and the shortcut of the first shown "PRINT LAST RECEIPT" button; false and "" otherwise.
bool GetPrintLastReceipt(std::string& AShortcutKey);
// Item codes of the serial number at the terminal's location (duplicates kept).
std::vector<std::string> GetItemList(const std::string& ASerialNumber);
// Active payment methods with currency and shortcut binding, by SEQNO (none counts as 999999),
// then by code.
std::vector<TPayment> GetPaymentMethod();
// Active batch codes of an existing item that have not expired before the database's today, by code.
std::vector<std::string> GetBatchList(const std::string& AItemCode);
// The "weight." keys of POS_REGISTRY. Throws EConvertError when a position key is missing or not an
// integer.
TWeightSettings GetWeightSettings();
// Lines of the sale (SALES.AUTOKEY) by SEQ, with the description and remark of their item when it
// still exists.
std::vector<TSalesItems> GetSalesItems(std::int64_t ASalesID);

// Whether a price dated from AFrom to ATo (either may be absent) applies: the counter's opening
// moment or today's date must lie within the bounds that are present.
bool IsCustPriceValid(std::optional<TDate> AFrom, std::optional<TDate> ATo, TDateTime AOpenCounterDate, TDate AToday);

}  // namespace TdmCheckout
