#pragma once

#include "ItemImageLoader.h"

#include <POSModels.h>

#include <QAbstractListModel>
#include <QFrame>
#include <QPixmap>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QHBoxLayout;
class QListView;
class QPushButton;

// The tiles of the catalogue: one row per item unit, with its picture (the default one until the
// loader brings the item's own), a three-line caption and the unit. Owns copies of the items.
class TCatalogueModel : public QAbstractListModel {
public:
  enum TRole { UomRole = Qt::UserRole + 1 };

  void SetItems(std::vector<TItem> AItems, QPixmap ADefaultPicture);
  void SetTileSize(QSize ASize) { FTileSize = ASize; }
  const TItem& Item(int ARow) const { return FItems[ARow]; }
  // The row of an item unit key, or -1.
  int RowOfKey(const std::string& AKey) const;
  // Thumbnails of a batch into their tiles (by key; unknown keys are dropped); one repaint.
  void ApplyBatch(std::vector<TImageResult> ABatch);
  // Tiles that show their own picture.
  int PicturesShown() const { return FPicturesShown; }

  int rowCount(const QModelIndex& AParent = {}) const override;
  QVariant data(const QModelIndex& AIndex, int ARole) const override;

private:
  std::vector<TItem> FItems;
  std::vector<QPixmap> FPictures;
  std::map<std::string, int> FRowByKey;
  QPixmap FDefault;
  QSize FTileSize;
  int FPicturesShown = 0;
};

// The catalogue panel of the catalogue layout (pnlCatalogue): category buttons above the tiles.
// Touching a tile hands its item to OnItem. Pictures load on the loader's thread after the tiles are
// built; freeing the panel mid-load stops the loader and drops what it still queues.
class TCatalogueView : public QFrame {
public:
  explicit TCatalogueView(QWidget* AParent);
  ~TCatalogueView() override;

  // Rebuilds categories and tiles from the items (every unit) and starts loading their pictures;
  // the category returns to "All".
  void BuildUI(const std::unordered_map<std::string, TItem>& AItemsByKey, const std::vector<TItemCategory>& ACategories,
               int AScreenWidth);
  // Shows the tiles of a category ("" for all).
  void SelectCategory(const std::string& ACode);
  // The panel's width from the layout file, or the default for the screen; never below the minimum.
  // Throws EIniError when the layout file cannot be read.
  int RestoredWidth(int AScreenWidth) const;
  void SaveWidth() const;

  bool IsLoadingImages() const { return FIsLoadingImages; }
  TCatalogueModel& Model() { return FModel; }
  QListView* Tiles() const { return FTiles; }
  const std::vector<QPushButton*>& CategoryButtons() const { return FCategoryButtons; }
  // Batches applied since the last rebuild, with their sizes.
  const std::vector<std::size_t>& BatchSizes() const { return FBatchSizes; }

  std::function<void(const TItem& AItem)> OnItem;

private:
  void ClearCatalogue();
  void AddCategoryButton(const std::string& ACaption, const std::string& ACode);
  void HighlightCategory(QPushButton* AButton);

  TCatalogueModel FModel;
  QWidget* FCategoryBox = nullptr;
  QHBoxLayout* FCategoryLayout = nullptr;
  QListView* FTiles = nullptr;
  std::vector<QPushButton*> FCategoryButtons;
  QPushButton* FSelectedCategory = nullptr;
  int FTileWidth = 160;
  bool FIsLoadingImages = false;
  std::vector<std::size_t> FBatchSizes;
  TWindowToken FToken = std::make_shared<std::atomic<bool>>(false);
  std::unique_ptr<TItemImageLoader> FLoader;
};
