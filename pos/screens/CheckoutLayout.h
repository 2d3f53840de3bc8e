#pragma once

#include <AppSession.h>
#include <POSModels.h>

#include <string>
#include <vector>

// What sets the five checkout layouts apart, without widgets: the default button sets, the classic
// layout's button mode and button sizes, the payment strip's grid and the sizes that follow the
// window's width. The windows (CheckoutLayouts.fm.h) only place widgets by these rules.

// Where a payment button shows its image.
enum class TImagePos { ipTop, ipLeft };

struct TPaymentStripGrid {
  TImagePos ImagePos = TImagePos::ipTop;
  int Rows = 2;
  int Cols = 2;
};
TPaymentStripGrid PaymentStripGrid(TScreenLayout ALayout);

// The default button definitions, every entry shown and without a shortcut key.
const std::vector<TPosButton>& StandardButtonSet();   // classic, mode 0
const std::vector<TPosButton>& ComplexButtonSet();    // classic, mode 1
const std::vector<TPosButton>& TouchButtonSet();      // number pad, simple touch and touch
const std::vector<TPosButton>& CatalogueButtonSet();  // catalogue

// The classic layout's button mode: 0 standard set, 1 complex set, 2 every shown configured row;
// any other value (and a text that is no whole number, -1) means no buttons at all.
inline constexpr int CheckoutModeCustom = 2;
int ParseCheckoutMode(const std::string& AText);
// Key "CheckoutMode" of section "CheckoutLayout" in the per-user settings, default "0".
int GetCheckoutMode();
// The classic definitions of a mode; ACustomRows are the shown configured rows by SEQ.
std::vector<TPosButton> ClassicButtonSet(int AMode, const std::vector<TPosButton>& ACustomRows);

// One button's place in its panel, in pixels.
struct TButtonSlot {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  bool operator==(const TButtonSlot&) const = default;
};
// Classic title commands side by side in the bottom bar: slots of the bar's width divided among
// them, at most 150 pixels, each button 8 pixels narrower than its slot.
std::vector<TButtonSlot> ArrangeSysButtons(int APanelWidth, int APanelHeight, int ACount);
// Classic action buttons stacked at the right edge: slots of at most 120 pixels, each button 4
// pixels shorter than its slot and 8 narrower than the panel.
std::vector<TButtonSlot> ArrangeItemButtons(int APanelWidth, int APanelHeight, int ACount);

// The logo area: wider on screens above 1600 pixels.
int LogoWidth(int AClientWidth);
// The simple touch layout's button panel: 30 % of the window, at most 380 pixels.
inline constexpr int SimpleTouchButtonPanelMax = 380;
int SimpleTouchButtonPanelWidth(int AClientWidth);
// Its totals panel: 30 % of the button panel's height.
int SimpleTouchPurchaseInfoHeight(int AButtonPanelHeight);
// Payment buttons narrower than this (at the screen's pixel density) show their image above the
// caption in the simple touch layout.
bool SimpleTouchStripImageOnTop(int AButtonWidth, double ADevicePixelRatio);
