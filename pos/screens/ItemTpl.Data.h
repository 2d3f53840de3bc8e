#pragma once

#include <POSModels.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TDbQuery;

// Item templates: named groups of item lines (ST_ITEM_TPL with its lines in ST_ITEM_TPLDTL).
// Queries read the shared connection; database errors pass through.

// CODE, DESCRIPTION, REFPRICE, ISACTIVE of every template, or of the active ones only (what the
// checkout offers); open.
std::unique_ptr<TDbQuery> OpenItemTemplates(bool AActiveOnly);
// The template's lines by SEQ: ITEMCODE, NAME (the item's description), UOM, QTY, UNITAMOUNT, DISC,
// AMOUNT, PRINTABLE; open. A line whose item is missing is left out.
std::unique_ptr<TDbQuery> OpenItemTemplateLines(const std::string& ATemplateCode);
// The template's lines as items to add: Code, UOM, BuyQty (QTY rounded to the quantity decimals,
// a fraction kept), Disc, RefPrice (UNITAMOUNT to two decimals).
std::vector<TItem> GetItemCode(const std::string& ATemplateCode);
// Adds every line of the template through AAdd, in SEQ order, each with the template code and
// checks enabled.
void AddItemTemplate(const std::string& ATemplateCode,
                     const std::function<void(const TItem&, const std::string&, bool)>& AAdd);
