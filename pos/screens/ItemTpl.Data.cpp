/*
 * Reads item templates and their lines, and turns the lines into items to add. The two Open
 * functions return a query standing open for the caller to read; GetItemCode walks one to its end,
 * and AddItemTemplate passes on what it collected.
 */
#include "ItemTpl.Data.h"

#include <AppSession.h>
#include <DBTable.h>
#include <DbQuery.h>
#include <HelperFunction.h>

namespace {

// The quantity at the given decimals (0 to 4), halves away from zero.
Currency RoundQty(Currency AQty, int ADecimals) {
  // Rounds by way of text: ToString writes the wanted decimals and TryParse reads them back.
  // Decimals outside the range are clamped, -1 to 0 and 6 to 4.
  Currency rounded;
  Currency::TryParse(AQty.ToString(ADecimals < 0 ? 0 : (ADecimals > 4 ? 4 : ADecimals)), rounded);
  return rounded;
}

}  // namespace

std::unique_ptr<TDbQuery> OpenItemTemplates(bool AActiveOnly) {
  std::unique_ptr<TDbQuery> q = NewQuery();
  q->SetSQL("SELECT CODE, DESCRIPTION, REFPRICE, ISACTIVE FROM " + TDBTable::ST_ITEM_TPL +
            (AActiveOnly ? " WHERE ISACTIVE = TRUE" : "") + " ORDER BY CODE");
  q->Open();
  return q;
}

std::unique_ptr<TDbQuery> OpenItemTemplateLines(const std::string& ATemplateCode) {
  std::unique_ptr<TDbQuery> q = NewQuery();
  q->SetSQL("SELECT D.ITEMCODE, I.DESCRIPTION AS NAME, D.UOM, D.QTY, D.UNITAMOUNT, D.DISC, D.AMOUNT, D.PRINTABLE FROM " +
            TDBTable::ST_ITEM_TPLDTL + " D JOIN " + TDBTable::ST_ITEM +
            " I ON I.CODE = D.ITEMCODE WHERE D.CODE = :TPLCODE ORDER BY D.SEQ");
  // Bound as a parameter, so a quote in the code stays part of the value.
  q->ParamByName("TPLCODE").SetString(ATemplateCode);
  q->Open();
  return q;
}

std::vector<TItem> GetItemCode(const std::string& ATemplateCode) {
  std::unique_ptr<TDbQuery> q = OpenItemTemplateLines(ATemplateCode);
  std::vector<TItem> items;
  for (; !q->Eof(); q->Next()) {
    TItem item;
    item.Code = q->FieldByName("ITEMCODE").AsString();
    item.UOM = q->FieldByName("UOM").AsString();
    item.BuyQty = RoundQty(q->FieldByName("QTY").AsCurrency(), TAppSession::QtyDecimals);
    item.Disc = q->FieldByName("DISC").AsString();
    item.RefPrice = RoundToCents(q->FieldByName("UNITAMOUNT").AsCurrency());
    items.push_back(item);
  }
  return items;
}

void AddItemTemplate(const std::string& ATemplateCode,
                     const std::function<void(const TItem&, const std::string&, bool)>& AAdd) {
  // GetItemCode has read every line and released its query before the first AAdd runs. A template
  // without lines adds nothing.
  for (const TItem& item : GetItemCode(ATemplateCode)) AAdd(item, ATemplateCode, true);
}
