/*
 * Reads the active promotions of a location from the database and turns them into the rule list
 * the promotion engine works on. For each of the four rule kinds, ForEachRule runs one joined
 * query, fills the fields all kinds share, attaches price tags and schedules, and hands the rule
 * to the kind's own Add method, which reads the remaining columns from the same row and appends to
 * FRules. Data that fails a check throws and ends the whole load, so no partial list is returned;
 * a buy-X or mix-and-match rule without detail rows is only left out.
 */
#include "Promotion.Loader.h"

#include "Promotion.Debug.h"
#include "Promotion.DiscountValue.h"

#include <AsciiText.h>
#include <DBTable.h>
#include <DbQuery.h>
#include <HelperFunction.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }
const char* BoolText(bool value) { return value ? "True" : "False"; }

void Debug(const std::string& message) {
  if (PromotionDebugEnabled()) PromotionDebug(message);
}

[[noreturn]] void Fail(const std::string& message) { throw std::runtime_error(message); }

// A stored quantity that must be a whole number; false when it has a fractional part.
bool WholeNumber(const TDbField& field, int& value) {
  const double number = field.AsDouble();
  // 2.0 gives 2, while 2.5 is refused and leaves value as it was. Zero and negative numbers pass,
  // so callers test the lower bound themselves.
  if (std::floor(number) != number) return false;
  value = int(number);
  return true;
}

// A null flag counts as not set.
bool FlagOrFalse(const TDbField& field) { return !field.IsNull() && field.AsBoolean(); }

TPromotionRequirement Requirement(const TDbQuery& q, const char* item, const char* category, const char* uom) {
  return TPromotionRequirement{q.FieldByName(item).AsString(), q.FieldByName(category).AsString(),
                               q.FieldByName(uom).AsString(), 0};
}

bool AllTextsEmpty(const TPromotionRequirement& r) { return r.ItemCode.empty() && r.CategoryCode.empty() && r.Uom.empty(); }

// Collects the rules of one load. An instance serves a single Load, which moves FRules out at the
// end.
class TPromotionLoader {
public:
  explicit TPromotionLoader(const std::string& locationCode) : FLocation(locationCode) {}

  std::vector<TPromotion> Load() {
    Debug("Load BXDX: location=" + Quoted(FLocation) + ".");
    FDetail->SetSQL("SELECT AUTOKEY, ITEMCODE, CATEGORYCODE, UOM, QTY FROM " + TDBTable::POS_PROMO_BXDX_DTL +
                    " WHERE BXDXKEY = :KEY ORDER BY AUTOKEY");
    FMnmDetail->SetSQL("SELECT ITEMCODE, CATEGORYCODE, UOM FROM " + TDBTable::POS_PROMO_MNM_DTL +
                       " WHERE MNMKEY = :KEY ORDER BY AUTOKEY");
    FSchedule->SetSQL("SELECT DATEFROM, DATETO, TIMEFROM, TIMETO, DAYS FROM " + TDBTable::POS_PROMO_SCHEDULE +
                      " WHERE PROMOTIONKEY = :KEY ORDER BY AUTOKEY");
    FPriceTag->SetSQL("SELECT CODE FROM " + TDBTable::POS_PROMO_PRICETAG + " WHERE PROMOTIONKEY = :KEY ORDER BY AUTOKEY");

    ForEachRule(TDBTable::POS_PROMO_BXDX,
                "R.CODE, R.DISCVALUE, R.DISCQTY, R.DISCITEMCODE, R.DISCCATCODE, R.DISCUOM, R.ISSAMEITEM",
                "R.SEQ, R.AUTOKEY", TPromotionKind::pkBuyXGetY, [this](TPromotion& rule) { AddBuyGet(rule); });
    // The engine keeps the first of fully tied minimum-spend rules, so this sort order, after the
    // promotion key, decides such ties.
    ForEachRule(TDBTable::POS_PROMO_MINSPEND, "R.CODE, R.MINSPEND, R.DISCVALUE, R.CAPPEDVALUE", "R.MINSPEND, R.SEQ, R.AUTOKEY",
                TPromotionKind::pkOrderFixedOff, [this](TPromotion& rule) { AddMinSpend(rule); });
    ForEachRule(TDBTable::POS_PROMO_ITEMBASED, "R.ITEMCODE, R.UOM, R.DISCVALUE", "R.SEQ, R.AUTOKEY",
                TPromotionKind::pkItemDiscount, [this](TPromotion& rule) { AddItemBased(rule); });
    ForEachRule(TDBTable::POS_PROMO_MNM, "R.CODE, R.QTY, R.DISCTYPE, R.DISCVALUE, R.ISSAMEITEM", "R.SEQ, R.AUTOKEY",
                TPromotionKind::pkMixAndMatch, [this](TPromotion& rule) { AddMixAndMatch(rule); });

    Debug("Promotion load complete: " + std::to_string(FRules.size()) + " usable rule(s).");
    return std::move(FRules);
  }

private:
  // Runs the query for one kind and calls add once per row while FMain still stands on that row,
  // so add can read the kind's columns through Field. The table must have PROMOTIONKEY, AUTOKEY
  // and SEQ, as the fixed part of the statement uses them.
  template <class F>
  void ForEachRule(const std::string& table, const std::string& columns, const std::string& order, TPromotionKind kind,
                   F add) {
    // Dates are not filtered here: schedules travel with the rules.
    std::string sql = "SELECT P.AUTOKEY AS PKEY, P.CODE AS PCODE, P.DESCRIPTION AS PDESCRIPTION, R.AUTOKEY, R.SEQ, " +
                      columns + " FROM " + TDBTable::POS_PROMOTION + " P JOIN " + table +
                      " R ON R.PROMOTIONKEY = P.AUTOKEY WHERE P.ISACTIVE = TRUE AND (NOT EXISTS (SELECT 1 FROM " +
                      TDBTable::POS_PROMO_LOCATION + " L WHERE L.PROMOTIONKEY = P.AUTOKEY)";
    // A promotion without location rows holds everywhere. With an empty FLocation only such
    // promotions are loaded, and the statement then has no LOCATION parameter, so none is set
    // below.
    if (!FLocation.empty()) {
      sql += " OR EXISTS (SELECT 1 FROM " + TDBTable::POS_PROMO_LOCATION +
             " L WHERE L.PROMOTIONKEY = P.AUTOKEY AND L.CODE = :LOCATION)";
    }
    sql += ") ORDER BY P.AUTOKEY, " + order;
    FMain->SetSQL(sql);
    if (!FLocation.empty()) FMain->ParamByName("LOCATION").SetString(FLocation);
    for (FMain->Open(); !FMain->Eof(); FMain->Next()) {
      TPromotion rule;
      rule.Kind = kind;
      rule.RuleKey = Field("AUTOKEY").AsInt64();
      // The item-discount query selects no R.CODE, so the promotion's own code serves as the group
      // code there.
      rule.GroupCode = kind == TPromotionKind::pkItemDiscount ? Field("PCODE").AsString() : Field("CODE").AsString();
      rule.ParentPromotionKey = Field("PKEY").AsInt64();
      rule.ParentPromotionCode = Field("PCODE").AsString();
      rule.Description = Field("PDESCRIPTION").AsString();
      rule.Priority = Field("SEQ").AsInteger();
      // Price tags and schedules must be in place before add, because add copies the rule into
      // FRules, and AddBuyGet makes one copy per buy row.
      ReadPriceTags(rule);
      ReadSchedules(rule);
      add(rule);
    }
    FMain->Close();
  }

  const TDbField& Field(const char* name) const { return FMain->FieldByName(name); }

  // Price tags belong to the parent promotion, so rules of one promotion get the same list. No
  // rows leave it empty, which MatchesPriceTag takes as every price tag.
  void ReadPriceTags(TPromotion& rule) {
    FPriceTag->ParamByName("KEY").SetInt64(rule.ParentPromotionKey);
    for (FPriceTag->Open(); !FPriceTag->Eof(); FPriceTag->Next()) {
      rule.PriceTagCodes.push_back(FPriceTag->FieldByName("CODE").AsString());
    }
    FPriceTag->Close();
  }

  // Each row becomes one schedule, and the engine needs only one of them to match. No rows leave
  // the rule always active.
  void ReadSchedules(TPromotion& rule) {
    FSchedule->ParamByName("KEY").SetInt64(rule.ParentPromotionKey);
    for (FSchedule->Open(); !FSchedule->Eof(); FSchedule->Next()) {
      const auto field = [&](const char* name) -> const TDbField& { return FSchedule->FieldByName(name); };
      TPromotionSchedule s;
      if ((s.HasDateFrom = !field("DATEFROM").IsNull())) s.DateFrom = field("DATEFROM").AsDateTime();
      if ((s.HasDateTo = !field("DATETO").IsNull())) s.DateTo = field("DATETO").AsDateTime();
      // The time of day is added to the default TDateTime to fit the field. ScheduleMatches takes
      // only the time part again, so 18:30 is compared as 18:30.
      if ((s.HasTimeFrom = !field("TIMEFROM").IsNull())) s.TimeFrom = TDateTime{} + field("TIMEFROM").AsTime();
      if ((s.HasTimeTo = !field("TIMETO").IsNull())) s.TimeTo = TDateTime{} + field("TIMETO").AsTime();
      s.Days = field("DAYS").AsString();
      rule.Schedules.push_back(s);
    }
    FSchedule->Close();
  }

  std::string Counts(const TPromotion& rule) const {
    return "priceTags=" + std::to_string(rule.PriceTagCodes.size()) + " schedules=" + std::to_string(rule.Schedules.size());
  }

  // Buy rows of one rule are alternatives, not joint conditions: each becomes a separate
  // TPromotion with the same RuleKey and its own RuleDetailKey. With DISCQTY 1 and the rows 2 of A
  // and 3 of B, the result is "buy 2 A, get 1" and "buy 3 B, get 1".
  void AddBuyGet(TPromotion& rule) {
    const std::string key = std::to_string(rule.RuleKey);
    const bool sameItem = FlagOrFalse(Field("ISSAMEITEM"));
    const std::string discValue = Field("DISCVALUE").AsString();
    Debug("BXDX header: key=" + key + " group=" + Quoted(rule.GroupCode) + " parent=" + Quoted(rule.ParentPromotionCode) +
          " " + Counts(rule) + " discValue=" + Quoted(discValue) + " priority=" + std::to_string(rule.Priority) + ".");
    if (rule.GroupCode.empty()) Fail("BXDX promotion rule " + key + " does not have a group code.");
    ParsePromotionDiscount(discValue, rule.GroupCode, rule.RewardDiscountAmount, rule.RewardDiscountPercent);

    const std::string& code = rule.GroupCode;
    // Read on demand: a rule with its own reward item needs it before the buy rows, a same-item
    // rule once per buy row. FMain stays on its row meanwhile, so the value is the same each time.
    const auto discountQty = [&] {
      int qty = 0;
      if (!WholeNumber(Field("DISCQTY"), qty)) Fail("BXDX promotion rule " + code + " has a non-whole discount quantity.");
      return qty;
    };
    // This reward goes into rule before the loop, so that every alternative copied from rule
    // carries it.
    if (!sameItem) {
      TPromotionRequirement reward = Requirement(*FMain, "DISCITEMCODE", "DISCCATCODE", "DISCUOM");
      reward.Qty = discountQty();
      if (reward.Qty < 1 || AllTextsEmpty(reward)) Fail("BXDX promotion rule " + code + " has an invalid detail row.");
      rule.RewardRequirements = {reward};
    }

    bool any = false;
    FDetail->ParamByName("KEY").SetInt64(rule.RuleKey);
    for (FDetail->Open(); !FDetail->Eof(); FDetail->Next()) {
      any = true;
      TPromotionRequirement buy = Requirement(*FDetail, "ITEMCODE", "CATEGORYCODE", "UOM");
      if (!WholeNumber(FDetail->FieldByName("QTY"), buy.Qty)) Fail("BXDX promotion rule " + code + " has a non-whole quantity.");
      Debug("BXDX buy detail: rule=" + code + " item=" + Quoted(buy.ItemCode) + " category=" + Quoted(buy.CategoryCode) +
            " uom=" + Quoted(buy.Uom) + " qty=" + std::to_string(buy.Qty) + ".");
      if (buy.Qty < 1 || AllTextsEmpty(buy)) Fail("BXDX promotion rule " + code + " has an invalid detail row.");

      TPromotion alternative = rule;
      alternative.RuleDetailKey = FDetail->FieldByName("AUTOKEY").AsInt64();
      alternative.BuyRequirements = {buy};
      // The reward repeats the item, category and unit of this buy row, with DISCQTY as its
      // quantity: 2 of A with DISCQTY 1 gives a reward of 1 of A.
      if (sameItem) {
        TPromotionRequirement reward = buy;
        reward.Qty = discountQty();
        if (reward.Qty < 1) Fail("BXDX promotion rule " + code + " has an invalid discount quantity.");
        alternative.BXDXRequiresSameItemCode = true;
        alternative.RewardRequirements = {reward};
        Debug("BXDX same-item loaded: rule=" + code + " buy=" + Quoted(buy.ItemCode) + " buyQty=" + std::to_string(buy.Qty) +
              " rewardQty=" + std::to_string(reward.Qty) + ".");
      } else {
        Debug("BXDX OR alternative loaded: rule=" + code + " detail=" + std::to_string(alternative.RuleDetailKey) +
              " buyQty=" + std::to_string(buy.Qty) + " rewardQty=" + std::to_string(rule.RewardRequirements[0].Qty) + ".");
      }
      FRules.push_back(std::move(alternative));
    }
    FDetail->Close();
    if (!any) Debug("BXDX skipped: rule=" + code + " needs at least one Buy and one Discount detail.");
  }

  void AddMinSpend(TPromotion& rule) {
    rule.MinOrderAmount = Field("MINSPEND").AsCurrency();
    if (rule.GroupCode.empty() || rule.MinOrderAmount <= Currency()) {
      Fail("Min-spend promotion rule " + std::to_string(rule.RuleKey) + " is missing its code or minimum spend.");
    }
    const std::string discValue = Field("DISCVALUE").AsString();
    ParsePromotionDiscount(discValue, rule.GroupCode, rule.DiscountAmount, rule.DiscountPercent);
    // A null cap leaves MaxDiscountAmount at its default; the engine applies a cap only when it is
    // above 0.
    if (!Field("CAPPEDVALUE").IsNull()) rule.MaxDiscountAmount = Field("CAPPEDVALUE").AsCurrency();
    Debug("MinSpend loaded: rule=" + rule.GroupCode + " threshold=" + rule.MinOrderAmount.ToString(2) + " discValue=" +
          Quoted(discValue) + " cap=" + rule.MaxDiscountAmount.ToString(2) + " " + Counts(rule) + ".");
    FRules.push_back(rule);
  }

  // Builds a rule with one eligible requirement, an item with its unit; the category is left
  // empty. An empty DISCVALUE passes and leaves both amount and percentage at 0.
  void AddItemBased(TPromotion& rule) {
    const TPromotionRequirement item{Field("ITEMCODE").AsString(), "", Field("UOM").AsString(), 0};
    if (rule.GroupCode.empty() || item.ItemCode.empty()) {
      Fail("Item-based promotion rule " + std::to_string(rule.RuleKey) + " is missing its code or item.");
    }
    rule.EligibleRequirements = {item};
    ParsePromotionDiscount(Field("DISCVALUE").AsString(), rule.GroupCode, rule.DiscountAmount, rule.DiscountPercent);
    FRules.push_back(rule);
    Debug("ItemBased loaded: rule=" + rule.GroupCode + " item=" + Quoted(item.ItemCode) + " uom=" + Quoted(item.Uom) + " " +
          Counts(rule) + ".");
  }

  void AddMixAndMatch(TPromotion& rule) {
    const std::string& code = rule.GroupCode;
    if (!WholeNumber(Field("QTY"), rule.MixMatchQty)) Fail("MNM promotion rule " + code + " has a non-whole minimum quantity.");
    if (code.empty() || rule.MixMatchQty < 1) {
      Fail("MNM promotion rule " + std::to_string(rule.RuleKey) + " is missing its code or minimum quantity.");
    }
    rule.MNMAllowsSameItem = FlagOrFalse(Field("ISSAMEITEM"));
    // Unlike the other kinds, this one reads DISCVALUE as a currency value whose meaning depends
    // on DISCTYPE: 25 is a bundle price of 25.00 under type 0 and 25 percent under type 1.
    switch (Field("DISCTYPE").AsInteger()) {
      case 0:
        rule.BundlePrice = Field("DISCVALUE").AsCurrency();
        rule.HasBundlePrice = true;
        break;
      case 1:
        rule.DiscountPercent = Field("DISCVALUE").AsCurrency();
        break;
      default:
        Fail("Unsupported MNM discount type for promotion rule " + code + ".");
    }
    FMnmDetail->ParamByName("KEY").SetInt64(rule.RuleKey);
    for (FMnmDetail->Open(); !FMnmDetail->Eof(); FMnmDetail->Next()) {
      const TPromotionRequirement r = Requirement(*FMnmDetail, "ITEMCODE", "CATEGORYCODE", "UOM");
      if (AllTextsEmpty(r)) Fail("MNM promotion rule " + code + " has an empty detail row.");
      const bool listed = std::any_of(rule.EligibleRequirements.begin(), rule.EligibleRequirements.end(), [&](const auto& e) {
        return SameTextAscii(e.ItemCode, r.ItemCode) && SameTextAscii(e.CategoryCode, r.CategoryCode) &&
               SameTextAscii(e.Uom, r.Uom);
      });
      // With same items allowed every detail row is kept, so a row given twice appears twice.
      // Otherwise rows that differ only in the case of A to Z are entered once: A1 and a1 with the
      // same category and unit give one entry.
      if (rule.MNMAllowsSameItem || !listed) rule.EligibleRequirements.push_back(r);
    }
    FMnmDetail->Close();
    if (rule.EligibleRequirements.empty()) {
      Debug("MNM skipped: rule=" + code + " has no detail rows.");
      return;
    }
    Debug("MNM loaded: rule=" + code + " qty=" + std::to_string(rule.MixMatchQty) + " sameItem=" +
          BoolText(rule.MNMAllowsSameItem) + " eligible details=" + std::to_string(rule.EligibleRequirements.size()) + " " +
          Counts(rule) + ".");
    FRules.push_back(rule);
  }

  std::string FLocation;
  std::vector<TPromotion> FRules;
  // Separate queries, because the detail, schedule and price tag ones are opened and closed while
  // FMain is still in the middle of its rows.
  std::unique_ptr<TDbQuery> FMain = NewQuery();
  std::unique_ptr<TDbQuery> FDetail = NewQuery();
  std::unique_ptr<TDbQuery> FMnmDetail = NewQuery();
  std::unique_ptr<TDbQuery> FSchedule = NewQuery();
  std::unique_ptr<TDbQuery> FPriceTag = NewQuery();
};

}  // namespace

std::vector<TPromotion> GetPromotionInfo(const std::string& locationCode) {
  return TPromotionLoader(locationCode).Load();
}
