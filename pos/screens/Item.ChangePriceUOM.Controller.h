#pragma once

#include <POSModels.h>

#include <string>
#include <vector>

// Where a unit button sits in the unit panel: three per row, 68 high, 8 apart.
struct TUomButtonRect {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
};

// The price-and-unit dialog's rules: the unit choice, the price box with the implied decimals,
// the "Change Selling Price" right for editing the price, and the price floors of Apply.
class TChangePriceUOMController {
public:
  // AUnits in the caller's order; ADefaultUom chooses the first unit of that name ignoring case
  // (the first unit when none matches). APriceVisible false: the unit choice alone.
  TChangePriceUOMController(std::vector<TItem> AUnits, const std::string& ADefaultUom, Currency APrice,
                            bool APriceVisible = true);

  static TUomButtonRect ButtonRect(int AIndex, int APanelWidth);
  static int PanelHeight(int AUnitCount);

  const std::vector<TItem>& Units() const { return FUnits; }
  int SelectedIndex() const { return FSelected; }
  const TItem& SelectedUnit() const { return FUnits[std::size_t(FSelected)]; }
  const std::string& PriceText() const { return FPriceText; }
  bool IsReset() const { return FIsReset; }
  // The price box's value, rounded to four decimals (0 for a text that is no number).
  Currency Price() const;

  // A unit button: the box shows the unit's reference price, unless it is the line's unit at a
  // price other than its reference price.
  void SelectUnit(int AIndex);
  // The reset image: the chosen unit's reference price.
  void Reset();
  // A user edit of the price box (typed, pasted or dropped) that left AEdited in it. Without the
  // right, asks for it once; refused, the box goes back to the unit's price. "Number is out of
  // range" keeps the text from before the edit. Answers the text the box shows now.
  const std::string& UserEdit(const std::string& AEdited);
  // True: close with OK. False: stay open with the price box focused (a refusal was shown or an
  // override was refused).
  bool Apply();

private:
  void SetPrice(Currency APrice);

  std::vector<TItem> FUnits;
  int FSelected = 0;
  std::string FCurrentUOM;
  Currency FCurrentPrice;
  std::string FPriceText;
  bool FPriceVisible;
  bool FIsReset = false;
  bool FChangePriceAuthorized = false;
};
