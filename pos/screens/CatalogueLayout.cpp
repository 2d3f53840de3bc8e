/*
 * Computes the catalogue's tile sizes, captions, item order and panel widths as plain functions
 * that share no state. The width rules belong together: CatalogueWidth turns a column count into
 * panel pixels, DefaultCatalogueWidth picks that count by the screen, and CatalogueColumns goes
 * the other way, from a view's width to its columns. The screen limits are exclusive, so a screen
 * of exactly 1280 pixels already takes the next step.
 */
#include "CatalogueLayout.h"

#include <AsciiText.h>
#include <GeneralHelpers.h>

#include <algorithm>

TTileSize CatalogueTileSize(int AScreenWidth) {
  if (AScreenWidth < 1280) return {150, 130};
  if (AScreenWidth < 1440) return {160, 140};
  if (AScreenWidth < 1600) return {170, 150};
  return {180, 160};
}

std::string TileCaption(const std::string& AName, const std::string& APriceText, int ALineLength,
                        const std::string& ACurrency) {
  const std::size_t length = std::size_t(ALineLength);
  std::string first = AName, second;
  if (AName.size() > length) {
    const std::string head = AName.substr(0, length);
    // With 20 characters a line, "Chocolate Chip Cookies Large" has the last blank of its first 20
    // characters at index 14, which gives "Chocolate Chip" and "Cookies Large". Without a blank
    // the first line is cut at the limit, inside the word.
    const std::size_t blank = head.rfind(' ');
    std::string rest;
    if (blank == std::string::npos) {
      first = head;
      rest = TrimText(AName.substr(length));
    } else {
      first = head.substr(0, blank);
      rest = TrimText(AName.substr(blank + 1));
    }
    second = rest.size() <= length ? rest : rest.substr(0, length - 3) + "...";
  }
  return first + "\r" + second + "\r" + ACurrency + " " + APriceText;
}

bool ItemInCategory(const TItem& AItem, const std::string& ACode) {
  return std::any_of(AItem.Category.begin(), AItem.Category.end(),
                     [&](const std::string& category) { return SameTextAscii(category, ACode); });
}

std::vector<TItem> SortedCatalogueItems(const std::unordered_map<std::string, TItem>& AItemsByKey) {
  std::vector<TItem> items;
  items.reserve(AItemsByKey.size());
  for (const auto& [key, item] : AItemsByKey) items.push_back(item);
  std::stable_sort(items.begin(), items.end(), [](const TItem& a, const TItem& b) { return a.Name < b.Name; });
  return items;
}

int CatalogueWidth(int ATileWidth, int AColumns) { return AColumns * ATileWidth + TileSpacing * AColumns + 28; }

// Three columns of 170-pixel tiles on a 1440-pixel screen give 3 * 170 + 12 * 3 + 28 = 574.
int DefaultCatalogueWidth(int AScreenWidth, int ATileWidth) {
  int width = 0;
  if (AScreenWidth < 1280) {
    width = CatalogueWidth(ATileWidth, 1);
  } else if (AScreenWidth < 1366) {
    width = CatalogueWidth(ATileWidth, 2);
  } else if (AScreenWidth < 1440) {
    width = CatalogueWidth(ATileWidth, 3) - 2;
  } else if (AScreenWidth < 1600) {
    width = CatalogueWidth(ATileWidth, 3);
  } else {
    width = CatalogueWidth(ATileWidth, 4) + 4;
  }
  return std::max(width, CatalogueMinWidth);
}

int CatalogueColumns(int AViewWidth, int ATileWidth) { return std::max(1, AViewWidth / (ATileWidth + TileSpacing)); }
