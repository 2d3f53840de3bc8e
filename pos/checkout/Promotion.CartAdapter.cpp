/*
 * Rewrites a cart in place so that its rows show the promotions chosen for it. A pass undoes the
 * marks of the one before, breaks whole quantities into single units, has the chooser pick
 * candidates over those units, and splits rows so that each carries one candidate's share.
 * Afterwards matching rows are merged and sets are gathered under generated header rows. The steps
 * hand over to each other by record number, so no row may be moved or deleted between building the
 * units and the final rearrangement, and splitting only appends.
 */
#include "Promotion.CartAdapter.h"

#include "Promotion.Engine.h"

#include <AppSession.h>
#include <AsciiText.h>
#include <GeneralHelpers.h>
#include <MemDataSet.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>

namespace {

using TImage = std::vector<TFieldValue>;

// Cart fields the pass reads or writes, by index.
struct TCartFields {
  explicit TCartFields(const TMemDataSet& cart)
      : Code(cart.FieldIndex("CODE")), Description(cart.FieldIndex("DESCRIPTION")), Group(cart.FieldIndex("GROUP")),
        IsPromotion(cart.FieldIndex("IS_PROMOTION")), IsHeader(cart.FieldIndex("IS_PROMOTION_HEADER")),
        IsGroupItem(cart.FieldIndex("IS_PROMOTION_GROUP_ITEM")),
        OriginalPrice(cart.FieldIndex("PROMOTION_ORIGINAL_PRICE")), RowId(cart.FieldIndex("PROMOTION_ROW_ID")),
        GroupId(cart.FieldIndex("PROMOTION_GROUP_ID")), IsExclusive(cart.FieldIndex("IS_EXCLUSIVE_GROUP")),
        Qty(cart.FieldIndex("QTY")), Uom(cart.FieldIndex("UOM")), RefPrice(cart.FieldIndex("REF_PRICE")),
        IsCustomPrice(cart.FieldIndex("IS_CUSTOM_PRICE")), IsTemplate(cart.FieldIndex("IS_TEMPLATE")),
        Discount(cart.FieldIndex("DISCOUNT")), TaxId(cart.FieldIndex("TAXID")), Tax(cart.FieldIndex("TAX")),
        IsTaxExemption(cart.FieldIndex("IS_TAX_EXEMPTION")), TaxInclusive(cart.FieldIndex("TAX_INCLUSIVE")),
        ExemptedTax(cart.FieldIndex("EXEMPTED_TAX")), DiscReason(cart.FieldIndex("DISC_REASON")),
        SerialNo(cart.FieldIndex("SERIAL_NO")) {
    // Amounts the recalculation rewrites do not stop rows from merging.
    for (const char* name : {"QTY", "PROMOTION_ROW_ID", "DISCOUNT", "NET_PRICE_EX_TAX", "TAX_AMT", "EXEMPTED_TAXAMT",
                             "NET_PRICE", "DISC_VALUE"}) {
      MergeIgnored.push_back(cart.FieldIndex(name));
    }
  }

  int Code, Description, Group, IsPromotion, IsHeader, IsGroupItem, OriginalPrice, RowId, GroupId, IsExclusive, Qty,
      Uom, RefPrice, IsCustomPrice, IsTemplate, Discount, TaxId, Tax, IsTaxExemption, TaxInclusive, ExemptedTax,
      DiscReason, SerialNo;
  // Two rows may differ in these fields and still merge. The unit price and the stored original
  // price are not among them, so rows at different prices stay apart.
  std::vector<int> MergeIgnored;
};

bool IsTrue(const TFieldValue& value) { return !IsNullValue(value) && ValueAsBoolean(value); }

// The amount of a discount text; 0 when it is not a plain number.
Currency DiscountAmount(const TFieldValue& value) {
  Currency amount;
  if (IsNullValue(value) || !Currency::TryParse(ValueAsString(value), amount)) return Currency();
  return amount;
}

// An id such as "12:3" gives "12"; one without a colon is returned whole, since the search then
// yields the largest length.
std::string RuleIdOf(const TPromotionCandidate& candidate) { return candidate.Id.substr(0, candidate.Id.find(':')); }

// The working state of one Apply.
class TApplyPass {
public:
  TApplyPass(TMemDataSet& cart, const TItemsByCode& items) : FCart(cart), FItems(items), F(cart) {}

  // Puts promoted rows back to their state before promotion, so that the chooser works from
  // original prices and not from results of its own. Quantities stay as the last pass split them,
  // and rows without a promotion mark keep their discount.
  void ClearPromotionMarks() {
    FCart.First();
    while (!FCart.Eof()) {
      const TRecord row = FCart.CurrentRecord();
      if (IsTrue(row.Value(F.IsHeader))) {
        // The loop goes round without Next because the row after the deleted one is now the
        // current one; stepping on would skip it.
        FCart.Delete();
        continue;
      }
      if (IsTrue(row.Value(F.IsPromotion))) {
        const TFieldValue original = row.Value(F.OriginalPrice);
        FCart.Edit();
        // The price is put back only when an original was stored, and the stored one is then
        // cleared, so a later pass cannot restore an outdated price.
        if (!IsNullValue(original)) {
          Field(F.RefPrice).SetValue(original);
          Field(F.OriginalPrice).Clear();
        }
        for (int index : {F.Group, F.Discount, F.DiscReason, F.GroupId}) Field(index).Clear();
        for (int index : {F.IsPromotion, F.IsHeader, F.IsGroupItem}) Field(index).SetAsBoolean(false);
        FCart.Post();
      }
      FCart.Next();
    }
  }

  // Numbers the rows that have no id, continuing after the highest one in use: ids 3, null, 5,
  // null become 3, 6, 5, 7. Existing ids never change, so a remembered id stays valid through the
  // pass. New ids start at 1, which leaves 0 free to mean that no row is remembered.
  void AssignRowIds() {
    std::int64_t next = 0;
    for (int i = 0; i < FCart.RecordCount(); ++i) {
      const TFieldValue& id = FCart.Row(i).Value(F.RowId);
      if (!IsNullValue(id)) next = std::max(next, ValueAsLargeInt(id));
    }
    for (int i = 0; i < FCart.RecordCount(); ++i) {
      if (!IsNullValue(FCart.Row(i).Value(F.RowId))) continue;
      // Row counts from 0 and SetRecNo from 1. The cursor is moved only for rows that need an
      // edit.
      FCart.SetRecNo(i + 1);
      FCart.Edit();
      Field(F.RowId).SetAsLargeInt(++next);
      FCart.Post();
    }
  }

  // Makes one unit per piece so that a promotion can take part of a row: record 3 with quantity 2
  // becomes "3#1" and "3#2". Units are appended to a member, so this runs once per pass.
  const std::vector<TPromotionCartUnit>& BuildCartUnits() {
    for (int i = 0; i < FCart.RecordCount(); ++i) {
      const TRecord row = FCart.Row(i);
      if (IsTrue(row.Value(F.IsTemplate))) continue;
      const Currency qty = ValueAsCurrency(row.Value(F.Qty));
      const std::int64_t whole = qty.Trunc();
      // Zero, negative and fractional quantities take no part in promotions. A quantity of 2.5
      // truncates to 2, no longer equals itself, and the row is left as it is.
      if (whole <= 0 || qty != Currency::FromInt64(whole)) continue;

      TPromotionCartUnit unit;
      unit.ItemCode = ValueAsString(row.Value(F.Code));
      unit.Uom = ValueAsString(row.Value(F.Uom));
      unit.UnitPrice = ValueAsCurrency(row.Value(F.RefPrice));
      const auto item = FItems.find(MakeItemUomKey(unit.ItemCode, unit.Uom));
      if (item != FItems.end()) unit.Categories = item->second.Category;
      // The units of a row lie next to each other, so the first index and the count are enough to
      // find them again.
      FRowUnits[i + 1] = {FUnits.size(), std::size_t(whole)};
      for (std::int64_t n = 1; n <= whole; ++n) {
        unit.UnitId = std::to_string(i + 1) + "#" + std::to_string(n);
        FUnitIndex[unit.UnitId] = FUnits.size();
        FUnits.push_back(unit);
      }
    }
    return FUnits;
  }

  // Carries the chosen candidates back to the rows. The caller counts the rows beforehand, so the
  // pieces appended here are not visited again. A row is divided by candidate and, unless the
  // candidate zeroes prices, by unit discount. With quantity 5, two units at 1.00 off, one used
  // without discount and two unused, it ends as three rows: quantity 2 with discount "2.00",
  // quantity 1 without, and quantity 2 unpromoted.
  void WriteBackCandidates(std::vector<TPromotionCandidate> candidates, int rowCount) {
    FCandidates = std::move(candidates);
    // A value of -1 marks a unit that no candidate uses. Unit ids that are not in the index are
    // passed over, and if two candidates name the same unit the later one gets it.
    std::vector<int> candidateOfUnit(FUnits.size(), -1);
    for (std::size_t c = 0; c < FCandidates.size(); ++c) {
      for (const std::string& id : FCandidates[c].UsedUnitIds) {
        const auto unit = FUnitIndex.find(id);
        if (unit != FUnitIndex.end()) candidateOfUnit[unit->second] = int(c);
      }
    }

    for (int j = 1; j <= rowCount; ++j) {
      const auto units = FRowUnits.find(j);
      if (units == FRowUnits.end()) continue;  // templates and rows without whole units
      struct TGroup {
        std::string Key;
        int Candidate;
        int Units = 0;
        Currency Discount;
      };
      std::vector<TGroup> groups;
      for (std::size_t u = units->second.first; u < units->second.first + units->second.second; ++u) {
        const int c = candidateOfUnit[u];
        if (c < 0) continue;
        const TPromotionCandidate& candidate = FCandidates[c];
        const Currency discount = UnitDiscount(candidate, FUnits[u].UnitId);
        std::string key = candidate.Id;
        if (!candidate.ZeroPricesOnChildren) key += ":" + discount.ToString();
        auto group = std::find_if(groups.begin(), groups.end(), [&](const TGroup& g) { return g.Key == key; });
        if (group == groups.end()) group = groups.insert(groups.end(), TGroup{std::move(key), c, 0, Currency()});
        ++group->Units;
        group->Discount += discount;
      }
      if (groups.empty()) continue;

      FCart.SetRecNo(j);
      // Taken before the first edit, so every piece split off below starts from the unpromoted
      // price and discount and not from what the first group wrote.
      const TImage snapshot = Image(FCart.CurrentRecord());
      int used = 0;
      for (std::size_t g = 0; g < groups.size(); ++g) {
        const TPromotionCandidate& c = FCandidates[groups[g].Candidate];
        // The first group stays in the existing row, which keeps its id and place. Further groups
        // are appended without an id, so that AssignRowIds gives them one of their own and no id
        // occurs twice.
        if (g == 0) {
          FCart.Edit();
        } else {
          AppendImage(snapshot);
          Field(F.RowId).Clear();
        }
        used += groups[g].Units;
        Field(F.Qty).SetAsInteger(groups[g].Units);
        Field(F.Group).SetAsString(c.PromotionCode);
        Field(F.DiscReason).SetAsString(c.PromotionDescription);
        // The price must be saved before the next step may set it to zero; ClearPromotionMarks
        // restores it from here.
        Field(F.OriginalPrice).SetValue(Field(F.RefPrice).Value());
        if (c.ZeroPricesOnChildren) {
          Field(F.RefPrice).SetAsCurrency(Currency());
          Field(F.Discount).Clear();
        } else if (groups[g].Discount <= Currency()) {
          Field(F.Discount).Clear();
        } else {
          // This is the total for all units of the group, not the discount per unit. MergeInto
          // relies on that when it adds the discounts of two rows.
          Field(F.Discount).SetAsString(groups[g].Discount.ToString(2));
        }
        Field(F.IsPromotion).SetAsBoolean(true);
        Field(F.IsHeader).SetAsBoolean(false);  // as the next pass's clearing leaves it, so passes agree
        Field(F.IsGroupItem).SetAsBoolean(c.PromotionKind == TPromotionKind::pkBuyXGetY ||
                                          c.PromotionKind == TPromotionKind::pkMixAndMatch);
        std::string headerKey;
        if (c.CreatesHeader) {
          headerKey = HeaderGroupKey(c);
          Field(F.GroupId).SetAsLargeInt(GroupNumber(headerKey));
        }
        FCart.Post();
        // An appended row has its record number only once posted.
        if (c.CreatesHeader) FRowHeaderKey[FCart.RecNo()] = std::move(headerKey);
        if (c.PromotionKind == TPromotionKind::pkItemDiscount) FRowItemRule[FCart.RecNo()] = RuleIdOf(c);
      }
      // The quantity is read from the snapshot because the row itself now holds only its first
      // group's count. With 5 in the snapshot and 3 used, a row of 2 is appended with the old
      // values.
      const std::int64_t wholeQty = ValueAsCurrency(snapshot[F.Qty]).Trunc();
      if (used < wholeQty) {
        AppendImage(snapshot);
        Field(F.RowId).Clear();
        Field(F.Qty).SetAsLargeInt(wholeQty - used);
        FCart.Post();
      }
    }
  }

  // Builds the final row order in memory and then writes it over the cart. The first row of a
  // header set pulls the whole set to its place: rows A1, X, A2 with A1 and A2 in one set become
  // header, A1, A2, X. Rows of the same item-discount rule merge into the earliest matching one,
  // and rows in neither map are copied.
  void InsertGeneratedHeaders(std::int64_t rememberedRowId, const std::string& promoItemCode) {
    if (FRowHeaderKey.empty() && FRowItemRule.empty()) return;
    std::vector<TImage> images;
    images.reserve(FCart.RecordCount());
    for (int i = 0; i < FCart.RecordCount(); ++i) images.push_back(Image(FCart.Row(i)));

    std::vector<TImage> output;
    std::set<std::string> handledKeys;
    // Positions are kept instead of pointers because output grows and may move its elements.
    std::map<std::string, std::vector<std::size_t>> itemRuleRows;  // rule id -> output positions
    for (std::size_t k = 0; k < images.size(); ++k) {
      const int recNo = int(k) + 1;
      if (const auto header = FRowHeaderKey.find(recNo); header != FRowHeaderKey.end()) {
        const std::string& key = header->second;
        // The rows of this set were already written out when its first row was met.
        if (!handledKeys.insert(key).second) continue;
        std::vector<TImage> set;
        for (std::size_t m = k; m < images.size(); ++m) {
          const auto other = FRowHeaderKey.find(int(m) + 1);
          if (other == FRowHeaderKey.end() || other->second != key) continue;
          const auto into = std::find_if(set.begin(), set.end(), [&](const TImage& a) { return CanMergeRows(a, images[m]); });
          if (into == set.end()) {
            set.push_back(images[m]);
          } else {
            MergeInto(*into, images[m], rememberedRowId, false);
          }
        }
        std::stable_sort(set.begin(), set.end(), [&](const TImage& a, const TImage& b) { return SetOrderLess(a, b); });
        output.push_back(HeaderImage(key, promoItemCode));
        output.insert(output.end(), set.begin(), set.end());
      } else if (const auto rule = FRowItemRule.find(recNo); rule != FRowItemRule.end()) {
        std::vector<std::size_t>& registered = itemRuleRows[rule->second];
        const auto into = std::find_if(registered.begin(), registered.end(),
                                       [&](std::size_t p) { return CanMergeRows(output[p], images[k]); });
        if (into != registered.end()) {
          // Here the discount text is written even when the sum is zero, whereas a merge inside a
          // header set clears it.
          MergeInto(output[*into], images[k], rememberedRowId, true);
        } else {
          registered.push_back(output.size());
          output.push_back(images[k]);
        }
      } else {
        output.push_back(images[k]);
      }
    }
    WriteRows(output);
  }

private:
  TField& Field(int index) { return FCart.Fields(index); }

  TImage Image(const TRecord& row) const {
    TImage image(FCart.FieldCount());
    for (int i = 0; i < FCart.FieldCount(); ++i) image[i] = row.Value(i);
    return image;
  }

  // Appends a row holding the image and leaves it in the Insert state.
  void AppendImage(const TImage& image) {
    FCart.Append();
    for (int i = 0; i < FCart.FieldCount(); ++i) Field(i).SetValue(image[i]);
  }

  // Makes the cart equal to the given rows by overwriting in place, appending what is missing and
  // deleting the surplus from the end. Rows that already match are neither edited nor posted.
  void WriteRows(const std::vector<TImage>& rows) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (int(i) < FCart.RecordCount()) {
        FCart.SetRecNo(int(i) + 1);
        if (Image(FCart.CurrentRecord()) == rows[i]) continue;
        FCart.Edit();
        for (int f = 0; f < FCart.FieldCount(); ++f) Field(f).SetValue(rows[i][f]);
      } else {
        AppendImage(rows[i]);
      }
      FCart.Post();
    }
    while (FCart.RecordCount() > int(rows.size())) {
      FCart.Last();
      FCart.Delete();
    }
  }

  // Finds one unit's share in up to three ways. If there is an amount for each discounted unit,
  // the one at the same position counts. Otherwise a zero-price candidate gives the full unit
  // price, and any other spreads its discount evenly: 10.00 over 4 units is 2.50 each. A unit that
  // is not listed as discounted gets 0, and leaving early for it also keeps the division away from
  // an empty list.
  Currency UnitDiscount(const TPromotionCandidate& c, const std::string& unitId) const {
    const auto found = std::find(c.DiscountedUnitIds.begin(), c.DiscountedUnitIds.end(), unitId);
    if (c.UnitDiscountAmounts.size() == c.DiscountedUnitIds.size()) {
      return found == c.DiscountedUnitIds.end() ? Currency() : c.UnitDiscountAmounts[found - c.DiscountedUnitIds.begin()];
    }
    if (found == c.DiscountedUnitIds.end()) return Currency();
    const auto unit = FUnitIndex.find(unitId);
    if (c.ZeroPricesOnChildren) return unit == FUnitIndex.end() ? Currency() : FUnits[unit->second].UnitPrice;
    return RoundToCentsHalfEven(c.DiscountAmount / Currency::FromInt64(std::int64_t(c.DiscountedUnitIds.size())));
  }

  // Same rule, same header price, same items in the same units: one set under one header.
  std::string HeaderGroupKey(const TPromotionCandidate& c) const {
    std::vector<std::string> elements;
    for (const std::string& id : c.UsedUnitIds) {
      const auto unit = FUnitIndex.find(id);
      if (unit == FUnitIndex.end()) continue;
      const std::string code = UpperAsciiText(FUnits[unit->second].ItemCode);
      const std::string uom = UpperAsciiText(FUnits[unit->second].Uom);
      // The lengths in front keep texts that contain separators from running together: code "A1"
      // in "PCS" gives "2:A13:PCS". Upper case makes the spelling of codes and units irrelevant.
      elements.push_back(std::to_string(code.size()) + ":" + code + std::to_string(uom.size()) + ":" + uom);
    }
    // Sorting makes the key independent of the order in which the units were used. Repeated items
    // stay in, so two of an item differ from one.
    std::sort(elements.begin(), elements.end());
    std::string key = RuleIdOf(c) + ":" + c.HeaderPrice.ToString();
    for (const std::string& e : elements) key += "|" + std::to_string(e.size()) + ":" + e;
    return key;
  }

  std::int64_t GroupNumber(const std::string& key) {
    // A new key gets the current size plus one, so numbers run from 1 in order of first use. A
    // known key keeps the number it has.
    const auto [found, added] = FGroupNumbers.try_emplace(key, std::int64_t(FGroupNumbers.size()) + 1);
    return found->second;
  }

  bool CanMergeRows(const TImage& a, const TImage& b) const {
    for (int i = 0; i < int(a.size()); ++i) {
      if (std::find(F.MergeIgnored.begin(), F.MergeIgnored.end(), i) != F.MergeIgnored.end()) continue;
      if (a[i] != b[i]) return false;
    }
    // Checking one row is enough, since the loop above has already shown that both serial numbers
    // are equal.
    if (!ValueAsString(a[F.SerialNo]).empty()) return false;  // serial-numbered rows stay apart
    const Currency qa = ValueAsCurrency(a[F.Qty]);
    const Currency qb = ValueAsCurrency(b[F.Qty]);
    // Besides refusing to merge such rows, this keeps the divisions below away from zero.
    if (qa <= Currency() || qb <= Currency()) return false;
    const double perUnitA = DiscountAmount(a[F.Discount]).ToDouble() / qa.ToDouble();
    const double perUnitB = DiscountAmount(b[F.Discount]).ToDouble() / qb.ToDouble();
    // Discounts are compared per unit, because the rows hold totals: "2.00" on quantity 2 and
    // "1.00" on quantity 1 may merge. The tolerance absorbs the inexactness of floating-point
    // division.
    return std::fabs(perUnitA - perUnitB) <= 0.0001;
  }

  // The survivor takes the other's quantity and discount amount, and the cashier's row id.
  void MergeInto(TImage& survivor, const TImage& other, std::int64_t rememberedRowId, bool alwaysWriteDiscount) const {
    // Adding the totals keeps the rate per unit: "2.00" for 2 and "1.00" for 1 become "3.00" for
    // 3.
    const Currency discount = DiscountAmount(survivor[F.Discount]) + DiscountAmount(other[F.Discount]);
    if (alwaysWriteDiscount || discount > Currency()) {
      survivor[F.Discount] = discount.ToString(2);
    } else {
      survivor[F.Discount] = std::monostate{};
    }
    survivor[F.Qty] = ValueAsCurrency(survivor[F.Qty]) + ValueAsCurrency(other[F.Qty]);
    if (rememberedRowId != 0 && !IsNullValue(other[F.RowId]) && ValueAsLargeInt(other[F.RowId]) == rememberedRowId) {
      survivor[F.RowId] = rememberedRowId;
    }
  }

  bool SetOrderLess(const TImage& a, const TImage& b) const {
    for (int index : {F.Code, F.Uom}) {
      const int order = CompareValues(a[index], b[index], true);
      if (order != 0) return order < 0;
    }
    // The row id settles ties between rows of the same item and unit, which is why the split-off
    // rows need their ids before the headers are inserted.
    return CompareValues(a[F.RowId], b[F.RowId], false) < 0;
  }

  // Builds the one header row for all candidates with the same key; their number becomes its
  // quantity. Three uses of a rule at a header price of 10.00 over the same items give quantity 3
  // at 10.00. Fields not assigned here, the row id among them, keep the default value.
  TImage HeaderImage(const std::string& key, const std::string& promoItemCode) const {
    int count = 0;
    // It is set by the time it is used, because keys reach this method only from candidates that
    // create a header. The last match supplies the texts.
    const TPromotionCandidate* c = nullptr;
    for (const TPromotionCandidate& candidate : FCandidates) {
      if (candidate.CreatesHeader && HeaderGroupKey(candidate) == key) {
        ++count;
        c = &candidate;
      }
    }
    // The promotion item in its base unit; the lookup key is built as it stands, not normalised.
    // Should several units be marked base, the lowest key wins, so the dictionary's order never
    // decides.
    std::string baseUom;
    const std::string* baseKey = nullptr;
    for (const auto& [itemKey, item] : FItems) {
      if (item.Code == promoItemCode && item.IsBase && (!baseKey || itemKey < *baseKey)) {
        baseKey = &itemKey;
        baseUom = item.UOM;
      }
    }
    const auto promoItem = FItems.find(promoItemCode + "|" + baseUom);

    TImage header(FCart.FieldCount());
    header[F.Code] = promoItemCode;
    std::string description = c->PromotionDescription;
    if (c->PromotionKind == TPromotionKind::pkBuyXGetY) description = "Buy X Disc X - " + c->PromotionCode;
    if (c->PromotionKind == TPromotionKind::pkMixAndMatch) description = "Mix N Match - " + c->PromotionCode;
    header[F.Description] = description;
    header[F.Group] = c->PromotionCode;
    header[F.Qty] = Currency::FromInt64(count);
    header[F.RefPrice] = c->HeaderPrice;
    header[F.IsCustomPrice] = true;
    header[F.IsExclusive] = false;
    const TSalesTax& defaultTax = TAppSession::DefaultTax;
    const bool found = promoItem != FItems.end();
    header[F.Uom] = found ? promoItem->second.UOM : std::string("UNIT");
    header[F.TaxId] = found ? promoItem->second.TaxId : defaultTax.Code;
    const std::int32_t taxType = found ? promoItem->second.TaxType : defaultTax.TaxType;
    // The rate goes into just one of the two fields, chosen by the same tax type that came with
    // it, from the promotion item or else from the session's default tax.
    header[IsTaxTypeExempt(taxType) ? F.ExemptedTax : F.Tax] = found ? promoItem->second.TaxRate : defaultTax.TaxRate;
    header[F.IsTaxExemption] = false;
    header[F.TaxInclusive] = false;
    header[F.DiscReason] = c->PromotionDescription;
    header[F.IsPromotion] = true;
    header[F.IsHeader] = true;
    header[F.IsGroupItem] = false;
    header[F.GroupId] = FGroupNumbers.at(key);
    return header;
  }

  TMemDataSet& FCart;
  const TItemsByCode& FItems;
  const TCartFields F;
  std::vector<TPromotionCartUnit> FUnits;  // in building order
  std::unordered_map<std::string, std::size_t> FUnitIndex;
  std::map<int, std::pair<std::size_t, std::size_t>> FRowUnits;  // record number -> first unit, count
  std::vector<TPromotionCandidate> FCandidates;
  std::map<std::string, std::int64_t> FGroupNumbers;
  std::map<int, std::string> FRowHeaderKey;  // record number -> header-group key
  std::map<int, std::string> FRowItemRule;   // record number -> item-discount rule id
};

// Keeps the cart's observers to one reset however the pass ends.
class TUpdateBatch {
public:
  explicit TUpdateBatch(TMemDataSet& cart) : FCart(cart) { FCart.BeginUpdate(); }
  ~TUpdateBatch() {
    // An exception between Edit or Append and Post leaves the row half written; it is dropped
    // before observers are told of the change.
    if (FCart.State() != TDataSetState::Browse) FCart.Cancel();
    FCart.EndUpdate();
  }
  TUpdateBatch(const TUpdateBatch&) = delete;
  TUpdateBatch& operator=(const TUpdateBatch&) = delete;

private:
  TMemDataSet& FCart;
};

}  // namespace

// The high flag rules out exemption whatever the rest says. Otherwise only the lowest byte
// decides: 0x105 counts as 5 and is not exempt, while 0 and 3 are exempt.
bool IsTaxTypeExempt(std::int32_t ATaxType) {
  if ((ATaxType & 0x10000000) != 0) return false;
  switch (ATaxType & 0xFF) {
    case 1: case 2: case 4: case 5: case 25: case 26: return false;
    default: return true;
  }
}

TPromotionCartAdapter::TPromotionCartAdapter()
    : FChooseBest([](const std::vector<TPromotion>& promotions, const std::vector<TPromotionCartUnit>& units,
                     const std::string& priceTag) { return TPromotionEngine().ChooseBest(promotions, units, priceTag); }) {}

TPromotionCartAdapter::TPromotionCartAdapter(TChooseBestFunc AChooseBest) : FChooseBest(std::move(AChooseBest)) {}

void TPromotionCartAdapter::Apply(TMemDataSet& ACart, const TItemsByCode& AItemsByCode,
                                  const std::vector<TPromotion>& APromotions, const std::string& APriceTagCode) const {
  if (ACart.IsEmpty()) return;
  const TField& rowId = ACart.FieldByName("PROMOTION_ROW_ID");
  // Read before anything else touches the cart, since the steps below move the cursor and may
  // merge the current row into another.
  const std::int64_t rememberedRowId = rowId.IsNull() ? 0 : rowId.AsLargeInt();
  TUpdateBatch batch(ACart);
  TApplyPass pass(ACart, AItemsByCode);
  pass.ClearPromotionMarks();
  pass.AssignRowIds();
  // An empty promotion list still has to pass the clearing above, so that marks from an earlier
  // pass disappear.
  if (APromotions.empty()) return;

  // Counted after old headers are gone and before rows are split, so it covers exactly the rows
  // from which the units are built.
  const int rowCount = ACart.RecordCount();
  const std::vector<TPromotionCartUnit>& units = pass.BuildCartUnits();
  pass.WriteBackCandidates(FChooseBest(APromotions, units, APriceTagCode), rowCount);
  // The second numbering is for the rows just split off, and comes before the headers because
  // ordering and merging look at row ids.
  pass.AssignRowIds();
  pass.InsertGeneratedHeaders(rememberedRowId, TAppSession::PromoItemCode);
}
