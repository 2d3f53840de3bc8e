#pragma once

#include "CheckoutInterface.h"
#include "Promotion.Types.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TMemDataSet;

// Chooses the promotion applications for the cart units, as TPromotionEngine::ChooseBest does.
using TChooseBestFunc = std::function<std::vector<TPromotionCandidate>(
    const std::vector<TPromotion>&, const std::vector<TPromotionCartUnit>&, const std::string&)>;

// Whether a tax type counts as exempt: unless bit 28 is set or its lowest byte is 1, 2, 4, 5, 25 or
// 26. Decides whether a rate belongs in a cart row's TAX or EXEMPTED_TAX.
bool IsTaxTypeExempt(std::int32_t ATaxType);

// Re-prices the cart dataset with promotions. Each Apply first removes what the previous one left
// (header rows, promotion marks, promotion prices), then turns every whole unit of quantity into a
// cart unit, lets the engine choose, and writes the choice back: rows are split so that each
// carries one price treatment, promoted rows get their marks and discounts, sets of buy-X and
// mix-and-match rules get a header row and their rows merged and sorted under it, and rows of one
// item-discount rule that ended up alike are merged. Amounts are not computed here; the caller
// recalculates every row afterwards.
//
// PROMOTION_ROW_ID numbers every row once and never changes, so the caller can find its row again
// (the cursor is left anywhere). Applying twice to an unchanged cart gives the same rows. The cart's
// observers see one reset per Apply. Nothing is kept between calls. UI thread only.
//
// Errors of the engine and the dataset pass out after the update batch is closed; the cart is then
// as far as the pass got, and the next Apply starts over from removing the marks.
class TPromotionCartAdapter {
public:
  // A new TPromotionEngine with its default budget for each Apply.
  TPromotionCartAdapter();
  explicit TPromotionCartAdapter(TChooseBestFunc AChooseBest);

  // Header rows take the session's promotion item code (its base unit and tax when the item is in
  // AItemsByCode, else unit "UNIT" and the session's default tax).
  void Apply(TMemDataSet& ACart, const TItemsByCode& AItemsByCode, const std::vector<TPromotion>& APromotions,
             const std::string& APriceTagCode) const;

private:
  TChooseBestFunc FChooseBest;
};
