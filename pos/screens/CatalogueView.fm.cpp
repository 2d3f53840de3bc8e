/*
 * Shows the catalogue as category buttons above a grid of tiles and fills in the pictures while
 * the user can already work. BuildUI sorts the items, replaces the buttons, resets the model and
 * then starts a loader, whose batches come back to ApplyBatch and find their tiles by item unit
 * key. Choosing a category only hides rows, so row numbers stay valid for batches that arrive
 * later. The panel's width is read from the layout file by RestoredWidth and written back when the
 * panel is destroyed.
 */
#include "CatalogueView.fm.h"

#include "CatalogueLayout.h"

#include <AppConfig.h>
#include <AppSession.h>
#include <GeneralHelpers.h>
#include <ImageResources.h>
#include <IniFile.h>
#include <StringFormatter.h>

#include <QHBoxLayout>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr const char* WidthSection = "CheckoutCatalogue";
constexpr const char* WidthKey = "ItemCartWidth";

QString CategoryStyle(bool ASelected) {
  return ASelected ? "QPushButton { background: #7D6CE0; color: white; border: none; border-radius: 6px; font-size: 9pt;"
                     " padding: 4px 12px; }"
                   : "QPushButton { background: #F4F4F4; color: #222; border: none; border-radius: 6px; font-size: 9pt;"
                     " padding: 4px 12px; }";
}

}  // namespace

// --- Model ---

void TCatalogueModel::SetItems(std::vector<TItem> AItems, QPixmap ADefaultPicture) {
  beginResetModel();
  FItems = std::move(AItems);
  FDefault = std::move(ADefaultPicture);
  FPictures.assign(FItems.size(), QPixmap());
  FRowByKey.clear();
  for (int row = 0; row < int(FItems.size()); ++row) FRowByKey[MakeItemUomKey(FItems[row].Code, FItems[row].UOM)] = row;
  FPicturesShown = 0;
  endResetModel();
}

int TCatalogueModel::RowOfKey(const std::string& AKey) const {
  const auto found = FRowByKey.find(AKey);
  return found == FRowByKey.end() ? -1 : found->second;
}

void TCatalogueModel::ApplyBatch(std::vector<TImageResult> ABatch) {
  // The range starts out empty and grows to span the changed rows: pictures for rows 7 and 3 end
  // in a single signal for rows 3 to 7. A batch that changes nothing leaves last at -1 and sends
  // no signal.
  int first = rowCount(), last = -1;
  for (TImageResult& result : ABatch) {
    const int row = RowOfKey(result.Key);
    if (row < 0 || result.Thumbnail.isNull()) continue;
    // Counted only for a tile's first own picture, so a repeated key does not count the tile
    // twice.
    if (FPictures[row].isNull()) ++FPicturesShown;
    FPictures[row] = QPixmap::fromImage(std::move(result.Thumbnail));
    first = std::min(first, row);
    last = std::max(last, row);
  }
  if (last >= 0) emit dataChanged(index(first), index(last), {Qt::DecorationRole});
}

int TCatalogueModel::rowCount(const QModelIndex& AParent) const { return AParent.isValid() ? 0 : int(FItems.size()); }

QVariant TCatalogueModel::data(const QModelIndex& AIndex, int ARole) const {
  if (!AIndex.isValid() || AIndex.row() >= rowCount()) return {};
  const TItem& item = FItems[AIndex.row()];
  switch (ARole) {
    case Qt::DisplayRole: {
      const std::string name = item.Name.empty() ? item.Code : item.Name;
      std::string caption = TileCaption(name, FormatCurrencyValue(item.RefPrice), 20, TAppSession::CurrencyCode);
      // TileCaption separates its lines with carriage returns, while the list breaks item text at
      // line feeds.
      std::replace(caption.begin(), caption.end(), '\r', '\n');
      return QString::fromStdString(caption);
    }
    case Qt::DecorationRole: return FPictures[AIndex.row()].isNull() ? FDefault : FPictures[AIndex.row()];
    case Qt::ToolTipRole: return QString::fromStdString(item.Code + "  " + item.UOM);
    case UomRole: return QString::fromStdString(item.UOM);
    // Until a tile size is set, the empty answer leaves the size to the view's delegate.
    case Qt::SizeHintRole: return FTileSize.isValid() ? QVariant(FTileSize) : QVariant();
    default: return {};
  }
}

// --- View ---

TCatalogueView::TCatalogueView(QWidget* AParent) : QFrame(AParent) {
  setObjectName("pnlCatalogue");
  setMinimumWidth(CatalogueMinWidth);
  setStyleSheet("QFrame#pnlCatalogue { background: white; border: 1px solid #E0E0E8; border-radius: 6px; }");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName("sbCategory");
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setFixedHeight(52);
  FCategoryBox = new QWidget(scroll);
  FCategoryLayout = new QHBoxLayout(FCategoryBox);
  FCategoryLayout->setContentsMargins(16, 4, 8, 4);
  FCategoryLayout->setSpacing(8);
  // This stretch stays the last entry of the row and keeps the buttons to the left;
  // AddCategoryButton relies on it when it inserts at count() - 1.
  FCategoryLayout->addStretch(1);
  scroll->setWidget(FCategoryBox);
  layout->addWidget(scroll);
  FTiles = new QListView(this);
  FTiles->setObjectName("tcItemCatalogue");
  FTiles->setViewMode(QListView::IconMode);
  FTiles->setMovement(QListView::Static);
  FTiles->setResizeMode(QListView::Adjust);
  // Lets the view measure one tile for all of them, which holds because the model gives each row
  // the same size hint.
  FTiles->setUniformItemSizes(true);
  FTiles->setSpacing(TileSpacing / 2);
  FTiles->setIconSize(QSize(ThumbnailSize, ThumbnailSize));
  FTiles->setWordWrap(true);
  FTiles->setFrameShape(QFrame::NoFrame);
  FTiles->setStyleSheet("QListView { background: white; } QListView::item { border: 1px solid #E0E0E0; border-radius: 6px;"
                        " color: #333; }");
  FTiles->setModel(&FModel);
  layout->addWidget(FTiles, 1);
  connect(FTiles, &QListView::clicked, this, [this](const QModelIndex& index) {
    if (index.isValid() && OnItem) {
      // The quantity is set on a copy, so the model's item stays as loaded, and the copy outlives
      // a rebuild of the tiles started by the handler.
      TItem item = FModel.Item(index.row());
      item.BuyQty = Currency(1);
      OnItem(item);
    }
  });
}

TCatalogueView::~TCatalogueView() {
  // Queued batches and the end of the load test the token before touching this panel.
  *FToken = true;
  FLoader.reset();
  // Written here because the widget still has its width. An exception that left the destructor
  // would end the process.
  try {
    SaveWidth();
  } catch (const std::exception&) {
    // The program is closing; a width that cannot be written is not worth a message now.
  }
}

// Deleting a button also takes it out of the layout. The selection is cleared with the buttons, so
// it is not left pointing at a deleted one.
void TCatalogueView::ClearCatalogue() {
  FIsLoadingImages = false;
  for (QPushButton* button : FCategoryButtons) delete button;
  FCategoryButtons.clear();
  FSelectedCategory = nullptr;
  FBatchSizes.clear();
  FModel.SetItems({}, {});
}

void TCatalogueView::AddCategoryButton(const std::string& ACaption, const std::string& ACode) {
  auto* button = new QPushButton(QString::fromStdString(ACaption), FCategoryBox);
  button->setProperty("categoryCode", QString::fromStdString(ACode));
  button->setCursor(Qt::PointingHandCursor);
  button->setFocusPolicy(Qt::NoFocus);
  button->setMinimumWidth(button->fontMetrics().horizontalAdvance(button->text()) + 32);
  button->setStyleSheet(CategoryStyle(false));
  // The new button goes just before the stretch: the first at index 0 of a row holding one entry,
  // the second at index 1 of a row holding two.
  FCategoryLayout->insertWidget(FCategoryLayout->count() - 1, button);
  connect(button, &QPushButton::clicked, this, [this, button, ACode] {
    // A second touch on the selected category would only hide and show the same rows again.
    if (button == FSelectedCategory) return;
    HighlightCategory(button);
    SelectCategory(ACode);
  });
  FCategoryButtons.push_back(button);
}

void TCatalogueView::HighlightCategory(QPushButton* AButton) {
  FSelectedCategory = AButton;
  for (QPushButton* button : FCategoryButtons) button->setStyleSheet(CategoryStyle(button == AButton));
}

// Changes the tiles but not the highlighted button; the click handler calls HighlightCategory
// itself, and so must other callers that want the two to agree. Painting is held back so that the
// rows change in one repaint.
void TCatalogueView::SelectCategory(const std::string& ACode) {
  FTiles->setUpdatesEnabled(false);
  for (int row = 0; row < FModel.rowCount(); ++row)
    FTiles->setRowHidden(row, !ACode.empty() && !ItemInCategory(FModel.Item(row), ACode));
  FTiles->setUpdatesEnabled(true);
}

void TCatalogueView::BuildUI(const std::unordered_map<std::string, TItem>& AItemsByKey,
                             const std::vector<TItemCategory>& ACategories, int AScreenWidth) {
  std::vector<TItem> items = SortedCatalogueItems(AItemsByKey);
  ClearCatalogue();
  // Added before the configured categories, so the button list has a front even when ACategories
  // is empty. Its empty code is what SelectCategory takes as no filter.
  AddCategoryButton("All", "");
  for (const TItemCategory& category : ACategories) AddCategoryButton(category.Code, category.Code);
  HighlightCategory(FCategoryButtons.front());

  const TTileSize tile = CatalogueTileSize(AScreenWidth);
  FTileWidth = tile.Width;
  FTiles->setGridSize(QSize(tile.Width + TileSpacing, tile.Height + TileSpacing));
  FModel.SetTileSize(QSize(tile.Width, tile.Height));
  QPixmap fallback = ImageExists("DEFAULT_STOCK") ? ImagePixmap("DEFAULT_STOCK", QSize(ThumbnailSize, ThumbnailSize)) : QPixmap();
  FTiles->setUpdatesEnabled(false);
  // The model gets a copy because the same list is moved into the loader below.
  FModel.SetItems(items, fallback);
  FTiles->setUpdatesEnabled(true);

  // Set before the loader exists, so that its end callback can only clear the flag afterwards.
  FIsLoadingImages = true;
  // Frees the previous loader first; assigning the new one directly would construct it while the
  // old one still existed.
  FLoader.reset();
  FLoader = std::make_unique<TItemImageLoader>(
      std::move(items), FToken,
      [this](std::vector<TImageResult> batch) {
        FBatchSizes.push_back(batch.size());
        FModel.ApplyBatch(std::move(batch));
      },
      [this] { FIsLoadingImages = false; });
}

// The default depends on FTileWidth, which is 160 until BuildUI sets it for the screen, so build
// first when no width may be stored. A stored text that is no number reads as 0 and, like a stored
// 150, is raised to 186.
int TCatalogueView::RestoredWidth(int AScreenWidth) const {
  const TIniFile ini = TIniFile::Load(GetGridLayoutIniPath());
  int width = DefaultCatalogueWidth(AScreenWidth, FTileWidth);
  if (const std::optional<std::string> stored = ini.Find(WidthSection, WidthKey)) width = std::atoi(stored->c_str());
  return std::max(width, CatalogueMinWidth);
}

// Loads the file before writing, so that its other entries are kept.
void TCatalogueView::SaveWidth() const {
  const std::filesystem::path file = GetGridLayoutIniPath();
  TIniFile ini = TIniFile::Load(file);
  ini.WriteString(WidthSection, WidthKey, std::to_string(width()));
  ini.Save(file);
}
