#pragma once

#include <POSModels.h>

#include <unordered_map>
#include <string>
#include <vector>

// The rules of the catalogue layout's tiles, without widgets: their size by the screen, their
// three-line caption, the category filter and the catalogue panel's width.

struct TTileSize {
  int Width = 0;
  int Height = 0;
};
// Wider screens get larger tiles.
TTileSize CatalogueTileSize(int AScreenWidth);

// Name (its code when the name is empty) on at most two lines of ALineLength characters, broken at
// the last blank of the first line's room, the second line cut with "..."; then the currency and
// the price text. Lines are joined by "\r".
std::string TileCaption(const std::string& AName, const std::string& APriceText, int ALineLength,
                        const std::string& ACurrency);

// Whether one of the item's categories is ACode, ignoring letter case.
bool ItemInCategory(const TItem& AItem, const std::string& ACode);

// Every item unit, by name (byte order).
std::vector<TItem> SortedCatalogueItems(const std::unordered_map<std::string, TItem>& AItemsByKey);

inline constexpr int CatalogueMinWidth = 186;
inline constexpr int TileSpacing = 12;
// The panel for AColumns tiles of ATileWidth.
int CatalogueWidth(int ATileWidth, int AColumns);
// The panel's width on a screen without a stored width.
int DefaultCatalogueWidth(int AScreenWidth, int ATileWidth);
// Tile columns that fit a tile view of AViewWidth.
int CatalogueColumns(int AViewWidth, int ATileWidth);
