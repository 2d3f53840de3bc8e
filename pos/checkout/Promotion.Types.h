#pragma once

#include <Currency.h>
#include <DateTime.h>

#include <cstdint>
#include <string>
#include <vector>

// Plain records of the promotion machinery: the rules loaded from the promotion tables, the cart
// units they are matched against and the applications the solver chooses. All are values; a
// default-constructed record is the cleared one (empty texts and lists, zero, false).

enum class TPromotionKind {
  pkItemDiscount,   // a discount on each eligible unit
  pkBuyXGetY,       // buy the listed units, the reward units get a discount
  pkMixAndMatch,    // a set of a fixed number of eligible units at a bundle price or a percentage off
  pkOrderFixedOff,  // bill discount from a minimum spend (amount or percentage, despite the name)
};

// When a rule is active. Every bound that is present must hold; all bounds are inclusive.
struct TPromotionSchedule {
  bool HasDateFrom = false;
  TDateTime DateFrom{};  // first day; only the date part counts
  bool HasDateTo = false;
  TDateTime DateTo{};    // last day; only the date part counts
  bool HasTimeFrom = false;
  TDateTime TimeFrom{};  // only the time of day counts
  bool HasTimeTo = false;
  TDateTime TimeTo{};    // only the time of day counts
  // Seven characters "1" or "0", Monday first; "1" admits that weekday. Empty admits every day.
  std::string Days;
};

// One condition on cart units. Texts compare without regard to the case of A to Z; an empty text
// matches anything, but a requirement whose three texts are all empty matches nothing.
struct TPromotionRequirement {
  std::string ItemCode;
  std::string CategoryCode;  // one of the unit's categories
  std::string Uom;
  int Qty = 0;  // units taken per application (buy and reward sides); 0 in eligibility lists
};

// One unit of quantity of one cart line.
struct TPromotionCartUnit {
  std::string UnitId;  // unique among the units of one call
  std::string ItemCode;
  std::vector<std::string> Categories;
  std::string Uom;
  Currency UnitPrice;  // before promotions
};

// One promotion rule. RuleKey is unique only within one Kind.
struct TPromotion {
  std::int64_t RuleKey = 0;
  std::int64_t RuleDetailKey = 0;  // buy X discount Y: the detail row behind this alternative
  std::string GroupCode;
  std::int64_t ParentPromotionKey = 0;
  std::string ParentPromotionCode;
  std::string Description;
  std::vector<std::string> PriceTagCodes;  // empty: every price tag
  std::vector<TPromotionSchedule> Schedules;  // empty: always active
  TPromotionKind Kind = TPromotionKind::pkItemDiscount;
  int Priority = 0;  // on equal savings the higher sum of priorities wins

  // Rules given without requirements (never produced by the loader).
  std::vector<std::string> ProductCodes;
  std::string Category;
  std::vector<std::string> BuyProductCodes;
  std::vector<std::string> RewardProductCodes;
  int BuyQty = 0;
  int GetQty = 0;

  std::vector<TPromotionRequirement> BuyRequirements;
  std::vector<TPromotionRequirement> RewardRequirements;
  std::vector<TPromotionRequirement> EligibleRequirements;  // any one matching suffices
  bool MNMAllowsSameItem = false;
  bool BXDXRequiresSameItemCode = false;  // reward units: same item code and unit as the buy units
  int MixMatchQty = 0;

  // Percentages are held as written (12.5 % is 12.5) and win over the amount when above zero.
  Currency DiscountAmount;   // item discount: per unit; minimum spend: off the bill
  Currency DiscountPercent;
  Currency RewardDiscountAmount;   // buy X discount Y: off each reward unit
  Currency RewardDiscountPercent;
  Currency BundlePrice;      // mix and match: price of one whole set
  bool HasBundlePrice = false;
  Currency MinOrderAmount;   // minimum spend
  Currency MaxDiscountAmount;  // minimum spend: cap of the bill discount; 0 = none
};

// One chosen application of a rule to cart units.
struct TPromotionCandidate {
  // RuleKey, "/" and RuleDetailKey when that is not 0, ":" and the used unit ids joined by "-".
  std::string Id;
  TPromotionKind PromotionKind = TPromotionKind::pkItemDiscount;
  std::string PromotionCode;
  std::string PromotionDescription;
  std::vector<std::string> UsedUnitIds;        // sorted ordinally
  std::vector<std::string> DiscountedUnitIds;  // sorted ordinally; a subset of UsedUnitIds
  std::vector<Currency> UnitDiscountAmounts;   // per entry of DiscountedUnitIds; sum = DiscountAmount
  Currency DiscountAmount;
  Currency HeaderPrice;  // the bundle price when the set is shown at that price
  bool CreatesHeader = false;
  bool ZeroPricesOnChildren = false;
  int Priority = 0;
};
