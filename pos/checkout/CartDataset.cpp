/*
 * Holds the column layout of the cart as one table of name, type and size, and turns it into an
 * open in-memory dataset. The checkout state runs it on its own dataset while being constructed.
 * The pricing service reads cells by these names, so renaming an entry here means changing the
 * field reads in CheckoutService.cpp too.
 */
#include "CartDataset.h"

#include <MemDataSet.h>

namespace {

struct TCartField {
  const char* Name;
  TFieldType Type;
  // String entries carry a length, from 10 to 500 here; the Boolean, Currency and LargeInt entries
  // pass 0.
  int Size;
};

// Order matters: callers and saved carts address fields by position as well as by name.
constexpr TCartField CartFields[] = {
    {"CODE", TFieldType::String, 30},
    {"DESCRIPTION", TFieldType::String, 200},
    {"DESCRIPTION2", TFieldType::String, 200},
    {"REMARK1", TFieldType::String, 200},
    {"GROUP", TFieldType::String, 20},
    {"IS_PROMOTION", TFieldType::Boolean, 0},
    {"IS_PROMOTION_HEADER", TFieldType::Boolean, 0},
    {"IS_PROMOTION_GROUP_ITEM", TFieldType::Boolean, 0},
    {"PROMOTION_ORIGINAL_PRICE", TFieldType::Currency, 0},
    {"PROMOTION_ROW_ID", TFieldType::LargeInt, 0},
    {"PROMOTION_GROUP_ID", TFieldType::LargeInt, 0},
    {"IS_EXCLUSIVE_GROUP", TFieldType::Boolean, 0},
    {"BATCH_NO", TFieldType::String, 100},
    {"QTY", TFieldType::Currency, 0},
    {"UOM", TFieldType::String, 10},
    {"REF_PRICE", TFieldType::Currency, 0},
    {"IS_CUSTOM_PRICE", TFieldType::Boolean, 0},
    {"IS_WEIGHT_BARCODE", TFieldType::Boolean, 0},
    {"IS_TEMPLATE", TFieldType::Boolean, 0},
    {"DISCOUNT", TFieldType::String, 20},
    {"NET_PRICE_EX_TAX", TFieldType::Currency, 0},
    {"TAXID", TFieldType::String, 10},
    {"TAXEXEMPTIONREASON", TFieldType::String, 300},
    {"TAX", TFieldType::String, 20},
    {"IS_TAX_EXEMPTION", TFieldType::Boolean, 0},
    {"TAX_INCLUSIVE", TFieldType::Boolean, 0},
    {"TAX_AMT", TFieldType::Currency, 0},
    {"EXEMPTED_TAX", TFieldType::String, 20},
    {"EXEMPTED_TAXAMT", TFieldType::Currency, 0},
    {"NET_PRICE", TFieldType::Currency, 0},
    {"DISC_VALUE", TFieldType::Currency, 0},
    {"DISC_REASON", TFieldType::String, 200},
    {"SERIAL_NO", TFieldType::String, 500},
    {"IS_MISSING", TFieldType::Boolean, 0},
};

}  // namespace

void CreateCartDataset(TMemDataSet& ACDS) {
  // Old definitions go first so that the dataset ends up with just this table's columns.
  // CreateDataSet comes last because it builds the columns from the definitions added before it.
  ACDS.ClearFieldDefs();
  for (const TCartField& field : CartFields) ACDS.AddFieldDef(field.Name, field.Type, field.Size);
  ACDS.CreateDataSet();
}
