/*
 * Reads the checkout's reference data from the database into plain records, from items and payment
 * methods to the lines of a sale. The item data is filled in steps over one map keyed by
 * MakeItemUomKey. GetItem must run first, because it stores fresh records; GetCustPrice and
 * GetItemCategory then append to the records they find and skip rows without one. Running either
 * of these twice without a new GetItem repeats its entries. The other readers stand alone and
 * query afresh on each call.
 */
#include "dmCheckout.ReferenceData.h"

#include <AppSession.h>
#include <AsciiText.h>
#include <DBTable.h>
#include <DbQuery.h>
#include <GeneralHelpers.h>
#include <HelperFunction.h>
#include <PosRegistry.h>
#include <Tax.h>

#include <charconv>
#include <map>
#include <memory>

namespace TdmCheckout {

namespace {

// Null columns read as the empty text, 0 or false.
bool Flag(const TDbField& field) { return !field.IsNull() && field.AsBoolean(); }

TBytes Bytes(const TDbField& field) {
  const std::string bytes = field.AsBlob();
  return TBytes(bytes.begin(), bytes.end());
}

std::optional<TDate> OptionalDate(const TDbField& field) {
  if (field.IsNull()) return std::nullopt;
  return field.AsDate();
}

// The company profile's SST start date, read on its own so that items load without a profile row.
std::optional<TDate> ReadSstStartDate() {
  std::unique_ptr<TDbQuery> q = NewQuery();
  q->SetSQL("SELECT FIRST 1 SSTSTARTDATE FROM " + TDBTable::SY_PROFILE + " ORDER BY AUTOKEY");
  q->Open();
  // No profile row and a NULL date both give nullopt, so CheckItemValidTax cannot tell them apart.
  return q->Eof() ? std::nullopt : OptionalDate(q->FieldByName("SSTSTARTDATE"));
}

// The columns of one GetItem row, found once per statement.
struct TItemColumns {
  // Binds references to the query's own fields, so this must not outlive the query. After each
  // Next in GetItem the same references read the new row, which saves a lookup by name per column
  // and row.
  explicit TItemColumns(const TDbQuery& q)
      : DocKey(q.FieldByName("DOCKEY")), Code(q.FieldByName("CODE")), Name(q.FieldByName("DESCRIPTION")),
        Desc2(q.FieldByName("DESCRIPTION2")), StockGroup(q.FieldByName("STOCKGROUP")), Remark1(q.FieldByName("REMARK1")),
        Uom(q.FieldByName("UOM")), Rate(q.FieldByName("RATE")), IsBase(q.FieldByName("ISBASE")),
        Serial(q.FieldByName("SERIALNUMBER")), BalQty(q.FieldByName("BALSQTY")), Tariff(q.FieldByName("TARIFF")),
        Irbm(q.FieldByName("IRBM_CLASSIFICATION")), RefPrice(q.FieldByName("REFPRICE")), RefCost(q.FieldByName("REFCOST")),
        MinPrice(q.FieldByName("MINPRICE")), Picture(q.FieldByName("PICTURE")), TaxCode(q.FieldByName("TAXCODE")),
        TaxDesc(q.FieldByName("TAXDESC")), TaxRate(q.FieldByName("TAXRATE")), TaxType(q.FieldByName("TAXTYPE")),
        TaxInclusive(q.FieldByName("TAXINCLUSIVE")), Barcode(q.FieldByName("BARCODE")),
        BarcodeUom(q.FieldByName("BARCODEUOM")) {}

  const TDbField &DocKey, &Code, &Name, &Desc2, &StockGroup, &Remark1, &Uom, &Rate, &IsBase, &Serial, &BalQty, &Tariff,
      &Irbm, &RefPrice, &RefCost, &MinPrice, &Picture, &TaxCode, &TaxDesc, &TaxRate, &TaxType, &TaxInclusive, &Barcode,
      &BarcodeUom;
};

TItem ReadItem(const TItemColumns& c, std::optional<TDate> sstStartDate) {
  TItem item;
  item.ID = c.DocKey.AsInt64();
  item.Code = c.Code.AsString();
  item.Name = c.Name.AsString();
  item.Desc2 = c.Desc2.AsString();
  item.StockGroup = c.StockGroup.AsString();
  item.Remark1 = c.Remark1.AsString();
  item.UOM = c.Uom.AsString();
  item.Rate = c.Rate.AsCurrency();
  item.IsBase = Flag(c.IsBase);
  item.HasSerial = Flag(c.Serial);
  item.QtyOnHand = c.BalQty.AsCurrency();
  item.Tariff = c.Tariff.AsString();
  item.IRBM_Classification = c.Irbm.AsString();
  item.RefPrice = RoundToCents(c.RefPrice.AsCurrency());
  item.RefCost = c.RefCost.AsCurrency();
  // A NULL minimum price reads as 0, so this flag tells no minimum from a stored minimum of 0.
  item.HasMinPrice = !c.MinPrice.IsNull();
  item.MinPrice = c.MinPrice.AsCurrency();
  item.Picture = Bytes(c.Picture);
  item.ImageIndex = -1;

  // The session's default tax goes in first, and the item's own tax below replaces all five fields
  // together. An item without a TAX row, or one whose tax type fails CheckItemValidTax for the SST
  // start date, thus keeps the default. With no default code either, the tax fields stay as
  // constructed.
  const TSalesTax& defaultTax = TAppSession::DefaultTax;
  if (!defaultTax.Code.empty()) {
    item.TaxId = defaultTax.Code;
    item.TaxDesc = defaultTax.Description;
    item.TaxRate = defaultTax.TaxRate;
    item.TaxType = defaultTax.TaxType;
    item.TaxInclusive = defaultTax.TaxInclusive;
  }
  if (!c.TaxCode.IsNull() && TTax::CheckItemValidTax(c.TaxType.AsInteger(), sstStartDate)) {
    item.TaxId = c.TaxCode.AsString();
    item.TaxDesc = c.TaxDesc.AsString();
    item.TaxRate = c.TaxRate.AsString();
    item.TaxType = c.TaxType.AsInteger();
    item.TaxInclusive = Flag(c.TaxInclusive);
  }
  return item;
}

// The day has to come from the local time: 8 hours ahead of UTC, 18:00 UTC on 1 March is already 2
// March, and the UTC date would test price ranges against the wrong day.
TDate Today() { return DateOf(UtcToLocal(TAppSession::Current.Utc)); }

// Accepts a whole int with blanks around it and throws EConvertError otherwise: " +12 " gives 12,
// while an empty text, 12a or 99999999999 throws.
int ToInteger(const std::string& text) {
  const std::string trimmed = TrimText(text);
  int value = 0;
  const char* first = trimmed.data();
  const char* last = first + trimmed.size();
  // from_chars takes a minus sign but no plus sign, so the plus is stepped over.
  if (first != last && *first == '+') ++first;
  const auto [end, error] = std::from_chars(first, last, value);
  // An end short of last means characters were left over, as in 12a, where from_chars alone
  // reports success with 12.
  if (trimmed.empty() || error != std::errc() || end != last) {
    throw EConvertError("'" + text + "' is not a valid integer value");
  }
  return value;
}

}  // namespace

// Fills both maps without clearing them: a key read again is overwritten, and a key that this read
// does not return stays as it was. The inner join leaves out items without a unit row.
void GetItem(TItemsByCode& AItemByCode, TItemsByBarcode& AItemByBarcode) {
  const std::string weightPrefix = GetRegistryValue("weight.prefix");
  const std::optional<TDate> sstStartDate = ReadSstStartDate();

  std::unique_ptr<TDbQuery> q = NewQuery();
  q->SetSQL("SELECT I.DOCKEY, I.CODE, I.DESCRIPTION, I.DESCRIPTION2, I.STOCKGROUP, I.REMARK1, I.SERIALNUMBER, "
            "I.BALSQTY, I.TARIFF, I.IRBM_CLASSIFICATION, I.PICTURE, U.UOM, U.RATE, U.ISBASE, U.REFPRICE, U.REFCOST, "
            "U.MINPRICE, T.CODE AS TAXCODE, T.DESCRIPTION AS TAXDESC, T.TAXRATE, T.TAXTYPE, T.TAXINCLUSIVE, "
            "B.BARCODE, B.UOM AS BARCODEUOM FROM " +
            TDBTable::ST_ITEM + " I JOIN " + TDBTable::ST_ITEM_UOM + " U ON U.CODE = I.CODE LEFT JOIN " +
            TDBTable::TAX + " T ON T.CODE = I.SLTAX LEFT JOIN " + TDBTable::ST_ITEM_BARCODE +
            " B ON B.CODE = I.CODE AND B.UOM = U.UOM WHERE I.ISACTIVE = TRUE ORDER BY I.CODE, U.UOM, B.BARCODE");
  q->Open();
  const TItemColumns c(*q);
  std::string lastKey;
  const TItem* last = nullptr;
  for (; !q->Eof(); q->Next()) {
    // Rows of one item and unit differ only in their barcode: the record is read once per unit.
    std::string key = MakeItemUomKey(c.Code.AsString(), c.Uom.AsString());
    // This grouping relies on the ORDER BY, which puts the rows of one item and unit next to each
    // other. An item with units BOX and PCS and two barcodes on PCS gives three rows but two
    // records.
    if (!last || key != lastKey) {
      // A replaced record loses its customer prices and categories, so both have to be loaded
      // again afterwards. The pointer kept in last is used only until the next insertion into
      // AItemByCode.
      TItem& stored = AItemByCode.insert_or_assign(key, ReadItem(c, sstStartDate)).first->second;
      last = &stored;
      lastKey = std::move(key);
    }

    const std::string barcode = TrimText(c.Barcode.AsString());
    const std::string code = TrimText(last->Code);
    // When two rows carry the same barcode, the later one in item and unit order wins.
    if (!barcode.empty()) {
      AItemByBarcode.insert_or_assign(barcode, TBarcode{last->Code, c.BarcodeUom.AsString()});
    } else if (!weightPrefix.empty() && code.starts_with(weightPrefix)) {
      // Weight-scale barcodes carry the item code, so such items must be found by it.
      AItemByBarcode.insert_or_assign(code, TBarcode{last->Code, last->UOM});
    }
  }
}

// One of two tests is enough: the counter's opening moment or today's date. For 1 to 5 March, a
// counter opened on 4 March at 09:00 keeps the price even on 7 March. One opened on 5 March at
// 09:00 is past the start of the last day, so only today's date can admit the price, on 5 March
// but not on 6 March.
bool IsCustPriceValid(std::optional<TDate> AFrom, std::optional<TDate> ATo, TDateTime AOpenCounterDate, TDate AToday) {
  // The opening moment is compared with the bounds as moments (a bound is the start of its day),
  // today's date as a date.
  const TDateTime opened = AOpenCounterDate;
  if (!AFrom && !ATo) return true;
  if (!AFrom) return opened <= StartOfDay(*ATo) || AToday <= *ATo;
  if (!ATo) return opened >= StartOfDay(*AFrom) || AToday >= *AFrom;
  // Both ends must hold for the same value; the opening moment cannot satisfy one bound and today
  // the other. A range whose start lies after its end admits nothing.
  return (StartOfDay(*AFrom) <= opened && opened <= StartOfDay(*ATo)) || (*AFrom <= AToday && AToday <= *ATo);
}

void GetCustPrice(TDateTime AOpenCounterDate, TItemsByCode& AItemsByCode) {
  const TDate today = Today();
  std::unique_ptr<TDbQuery> q = NewQuery();
  // Rows with a NULL or zero QTY drop out in the WHERE. The order carries over into CustPrice, so
  // a scan from the front meets the largest quantity first and, among equal quantities, the lowest
  // SEQ.
  q->SetSQL("SELECT CODE, UOM, COMPANY, SEQ, PRICETAG, QTY, STOCKVALUE, DISCOUNT, DATEFROM, DATETO FROM " +
            TDBTable::ST_ITEM_PRICE +
            " WHERE (COMPANY IS NOT NULL OR PRICETAG IS NOT NULL) AND QTY <> 0 AND STOCKVALUE IS NOT NULL "
            "AND TAGTYPE = 'C' ORDER BY QTY DESC, SEQ");
  for (q->Open(); !q->Eof(); q->Next()) {
    const auto item = AItemsByCode.find(MakeItemUomKey(q->FieldByName("CODE").AsString(), q->FieldByName("UOM").AsString()));
    // Prices of inactive or unknown items and units have no record to go to.
    if (item == AItemsByCode.end()) continue;
    TCustPrice price;
    price.Customer = q->FieldByName("COMPANY").AsString();
    price.Seq = q->FieldByName("SEQ").AsInteger();
    price.Pricetag = q->FieldByName("PRICETAG").AsString();
    price.Qty = q->FieldByName("QTY").AsCurrency();
    price.StockValue = RoundToCents(q->FieldByName("STOCKVALUE").AsCurrency());
    price.Disc = q->FieldByName("DISCOUNT").AsString();
    price.DateFrom = OptionalDate(q->FieldByName("DATEFROM"));
    price.DateTo = OptionalDate(q->FieldByName("DATETO"));
    if (IsCustPriceValid(price.DateFrom, price.DateTo, AOpenCounterDate, today)) {
      item->second.CustPrice.push_back(std::move(price));
    }
  }
}

void GetItemCategory(TItemsByCode& AItemsByCode) {
  std::unique_ptr<TDbQuery> q = NewQuery();
  // Categories belong to the item, not the unit, so the join repeats them per unit: two units and
  // three categories give six rows, three for each record. Without an ORDER BY their order is not
  // fixed.
  q->SetSQL("SELECT U.CODE, U.UOM, C.CATEGORY FROM " + TDBTable::ST_ITEM_UOM + " U JOIN " + TDBTable::ST_ITEM_CATEGORY +
            " C ON C.CODE = U.CODE");
  for (q->Open(); !q->Eof(); q->Next()) {
    const auto item = AItemsByCode.find(MakeItemUomKey(q->FieldByName("CODE").AsString(), q->FieldByName("UOM").AsString()));
    if (item != AItemsByCode.end()) item->second.Category.push_back(q->FieldByName("CATEGORY").AsString());
  }
}

std::vector<TItemCategory> GetCategory() {
  std::unique_ptr<TDbQuery> q = NewQuery();
  q->SetSQL("SELECT CODE, DESCRIPTION FROM " + TDBTable::ST_CATEGORY);
  std::vector<TItemCategory> result;
  for (q->Open(); !q->Eof(); q->Next()) {
    result.push_back({q->FieldByName("CODE").AsString(), q->FieldByName("DESCRIPTION").AsString()});
  }
  return result;
}

std::vector<TPosButton> GetCustomButtons() {
  std::unique_ptr<TDbQuery> q = NewQuery();
  q->SetSQL("SELECT SEQ, ACTIONNAME, SYSACTIONNAME, ISSHOWN, SHORTCUTKEY, BVALUE, \"TYPE\" FROM " +
            TDBTable::POS_BUTTONS + " WHERE ISSHOWN = TRUE ORDER BY SEQ");
  std::vector<TPosButton> result;
  for (q->Open(); !q->Eof(); q->Next()) {
    TPosButton button;
    button.Seq = q->FieldByName("SEQ").AsInteger();
    button.ActionName = q->FieldByName("ACTIONNAME").AsString();
    button.SysActionName = q->FieldByName("SYSACTIONNAME").AsString();
    button.IsShown = Flag(q->FieldByName("ISSHOWN"));
    button.ShortcutKey = q->FieldByName("SHORTCUTKEY").AsString();
    button.BValue = q->FieldByName("BVALUE").AsCurrency();
    button.ButtonType = q->FieldByName("TYPE").AsString();
    result.push_back(std::move(button));
  }
  return result;
}

bool GetPrintLastReceipt(std::string& AShortcutKey) {
  // Cleared first, so a false result does not leave the caller's old key behind. True with an
  // empty key means the button is shown but has no shortcut.
  AShortcutKey.clear();
  std::unique_ptr<TDbQuery> q = NewQuery();
  q->SetSQL("SELECT FIRST 1 SHORTCUTKEY FROM " + TDBTable::POS_BUTTONS +
            " WHERE SYSACTIONNAME = 'PRINT LAST RECEIPT' AND ISSHOWN = TRUE ORDER BY AUTOKEY");
  q->Open();
  if (q->Eof()) return false;
  AShortcutKey = q->FieldByName("SHORTCUTKEY").AsString();
  return true;
}

std::vector<std::string> GetItemList(const std::string& ASerialNumber) {
  std::unique_ptr<TDbQuery> q = NewQuery();
  // Looks only at the session's location. The serial number alone need not name one item, hence a
  // list, in no fixed order.
  q->SetSQL("SELECT ITEMCODE FROM " + TDBTable::ST_TR_SN +
            " WHERE SERIALNUMBER = :SERIALNUMBER AND LOCATION = :LOCATION AND SERIALNUMBER <> ''");
  q->ParamByName("SERIALNUMBER").SetString(ASerialNumber);
  q->ParamByName("LOCATION").SetString(TAppSession::Location);
  std::vector<std::string> result;
  for (q->Open(); !q->Eof(); q->Next()) result.push_back(q->FieldByName("ITEMCODE").AsString());
  return result;
}

namespace {

// Firebird's catalogue stores unquoted names in upper case and the comparison is exact, so both
// names must be passed in that form.
bool TableHasColumn(const std::string& table, const char* column) {
  std::unique_ptr<TDbQuery> q = NewQuery();
  q->SetSQL("SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = :TABLENAME AND RDB$FIELD_NAME = :COLUMNNAME");
  q->ParamByName("TABLENAME").SetString(table);
  q->ParamByName("COLUMNNAME").SetString(column);
  q->Open();
  return !q->Eof();
}

}  // namespace

std::vector<TPayment> GetPaymentMethod() {
  // Older data packages have no e-wallet type column.
  const bool hasEWalletType = TableHasColumn(TDBTable::POS_PMMETHOD, "EWALLETTYPE");
  std::unique_ptr<TDbQuery> q = NewQuery();
  // The column is left out here and at the read below under the same flag, since naming a missing
  // column would fail the whole statement. The left joins keep methods that have no currency or
  // shortcut, and a method without SEQNO sorts as 999999, behind lower numbers.
  q->SetSQL(std::string("SELECT P.CODE, P.DESCRIPTION, P.PMTYPE, ") + (hasEWalletType ? "P.EWALLETTYPE, " : "") +
            "P.PROVIDER, P.ROUNDING, P.CURRENCYCODE, P.LOGO, P.MUSTFILLREFNO, C.ISOCODE, C.SELLINGRATE, "
            "B.SHORTCUTKEY, B.SHORTCUTACTIVE FROM " +
            TDBTable::POS_PMMETHOD + " P LEFT JOIN " + TDBTable::CURRENCY + " C ON C.CODE = P.CURRENCYCODE LEFT JOIN " +
            TDBTable::PM_METHOD_BINDS +
            " B ON B.CODE = P.CODE WHERE P.ISACTIVE = TRUE ORDER BY COALESCE(P.SEQNO, 999999), P.CODE");
  std::vector<TPayment> result;
  for (q->Open(); !q->Eof(); q->Next()) {
    const auto field = [&](const char* name) -> const TDbField& { return q->FieldByName(name); };
    TPayment payment;
    payment.Code = field("CODE").AsString();
    payment.Name = field("DESCRIPTION").AsString();
    payment.PMType = field("PMTYPE").AsInteger();
    if (hasEWalletType) payment.EWalletType = field("EWALLETTYPE").AsInteger();
    payment.Provider = PaymentProviderFromNumber(field("PROVIDER").AsInt64());
    payment.Rounding = field("ROUNDING").AsInteger();
    payment.CurrencyCode = field("CURRENCYCODE").AsString();
    payment.Currency = field("ISOCODE").AsString();
    payment.Rate = field("SELLINGRATE").AsCurrency();
    payment.Logo = Bytes(field("LOGO"));
    payment.MustFillRef = Flag(field("MUSTFILLREFNO"));
    payment.ShortcutKey = field("SHORTCUTKEY").AsString();
    payment.ShortcutActive = Flag(field("SHORTCUTACTIVE"));
    result.push_back(std::move(payment));
  }
  return result;
}

std::vector<std::string> GetBatchList(const std::string& AItemCode) {
  std::unique_ptr<TDbQuery> q = NewQuery();
  // A batch without an expiry date does not expire, and one that expires today is still listed, by
  // the database server's date. EXISTS keeps out batches whose item code has no item row.
  // :ITEMCODE occurs twice but is set once.
  q->SetSQL("SELECT B.CODE FROM " + TDBTable::ST_BATCH + " B JOIN " + TDBTable::ST_ITEM_BATCH +
            " IB ON IB.PARENTKEY = B.AUTOKEY WHERE IB.ITEMCODE = :ITEMCODE AND B.ISACTIVE = TRUE "
            "AND (B.EXPDATE IS NULL OR B.EXPDATE >= CURRENT_DATE) AND EXISTS (SELECT 1 FROM " +
            TDBTable::ST_ITEM + " I WHERE I.CODE = :ITEMCODE) ORDER BY B.CODE");
  q->ParamByName("ITEMCODE").SetString(AItemCode);
  std::vector<std::string> result;
  for (q->Open(); !q->Eof(); q->Next()) result.push_back(q->FieldByName("CODE").AsString());
  return result;
}

// Reads the weight keys in one query and looks them up by upper-cased name, so a stored
// weight.checkdigit is found as weight.checkDigit. A missing key gives an empty text, which means
// false for the flags but makes ToInteger throw EConvertError for the five numbers, even when
// Enable is false.
TWeightSettings GetWeightSettings() {
  std::unique_ptr<TDbQuery> q = NewQuery();
  q->SetSQL("SELECT RNAME, RVALUE FROM " + TDBTable::POS_REGISTRY + " WHERE RNAME STARTING WITH 'weight.'");
  std::map<std::string, std::string> values;  // upper-cased names
  for (q->Open(); !q->Eof(); q->Next()) {
    values[UpperAsciiText(q->FieldByName("RNAME").AsString())] = q->FieldByName("RVALUE").AsString();
  }
  const auto value = [&](const char* name) {
    const auto found = values.find(UpperAsciiText(name));
    return found == values.end() ? std::string() : found->second;
  };
  // These three keys are written by the settings page as "True"/"False" and read only in that form.
  TWeightSettings settings;
  settings.Enable = value("weight.enable") == "True";
  // Any value but True, a missing key included, selects wmWeight.
  settings.Mode = value("weight.mode") == "True" ? TWeightMode::wmPrice : TWeightMode::wmWeight;
  settings.CheckDigit = value("weight.checkDigit") == "True";
  settings.Prefix = UpperAsciiText(value("weight.prefix"));
  settings.ItemStart = ToInteger(value("weight.itemStart"));
  settings.ItemEnd = ToInteger(value("weight.itemEnd"));
  settings.ScaleStart = ToInteger(value("weight.scaleStart"));
  settings.ScaleEnd = ToInteger(value("weight.scaleEnd"));
  settings.ScaleDecimal = ToInteger(value("weight.scaleDecimal"));
  return settings;
}

std::vector<TSalesItems> GetSalesItems(std::int64_t ASalesID) {
  std::unique_ptr<TDbQuery> q = NewQuery();
  // The two aliased columns come from the item's current record, not from the saved line, and the
  // left join keeps lines whose item is gone, with both texts empty. An unknown sale gives an
  // empty list.
  q->SetSQL("SELECT S.*, I.DESCRIPTION2 AS ITEM_DESCRIPTION2, I.REMARK1 AS ITEM_REMARK1 FROM " + TDBTable::SALES_ITEMS +
            " S LEFT JOIN " + TDBTable::ST_ITEM + " I ON I.CODE = S.ITEMCODE WHERE S.SALESID = :SALESID ORDER BY S.SEQ");
  q->ParamByName("SALESID").SetInt64(ASalesID);
  std::vector<TSalesItems> result;
  for (q->Open(); !q->Eof(); q->Next()) {
    const auto field = [&](const char* name) -> const TDbField& { return q->FieldByName(name); };
    TSalesItems line;
    line.DtlKey = field("DTLKEY").AsInt64();
    line.SalesId = field("SALESID").AsInt64();
    line.ItemCode = field("ITEMCODE").AsString();
    line.Uom = field("UOM").AsString();
    line.UomRate = field("UOMRATE").AsCurrency();
    line.UnitPrice = field("UNITPRICE").AsCurrency();
    line.OriginalPrice = field("ORIGINALPRICE").AsCurrency();
    line.BatchNo = field("BATCHNO").AsString();
    line.SerialNumber = field("SERIALNUMBER").AsString();
    line.Seq = field("SEQ").AsInteger();
    line.ItemDesc = field("ITEMDESC").AsString();
    line.Group = field("GROUP").AsString();
    line.Description2 = field("ITEM_DESCRIPTION2").AsString();
    line.ItemRemark1 = field("ITEM_REMARK1").AsString();
    line.Remark2 = field("REMARK2").AsString();
    line.Qty = field("QTY").AsCurrency();
    line.IsCustomPrice = Flag(field("ISCUSTOMPRICE"));
    line.IsWeightBarcode = Flag(field("ISWEIGHTBARCODE"));
    line.IsTemplate = Flag(field("ISTEMPLATE"));
    line.Disc = field("DISC").AsString();
    line.DiscAmt = field("DISCAMT").AsCurrency();
    line.TaxId = field("TAXID").AsString();
    line.Tariff = field("TARIFF").AsString();
    line.TaxExemptionReason = field("TAXEXEMPTIONREASON").AsString();
    line.IRBM_Classification = field("IRBM_CLASSIFICATION").AsString();
    line.TaxRate = field("TAXRATE").AsString();
    line.TaxAmt = field("TAXAMT").AsCurrency();
    line.Exempted_TaxRate = field("EXEMPTED_TAXRATE").AsString();
    line.Exempted_TaxAmt = field("EXEMPTED_TAXAMT").AsCurrency();
    line.TaxInclusive = Flag(field("TAXINCLUSIVE"));
    line.DiscountedPrice = field("DISCOUNTEDPRICE").AsCurrency();
    line.FinalPrice = field("FINALPRICE").AsCurrency();
    result.push_back(std::move(line));
  }
  return result;
}

}  // namespace TdmCheckout
