/*
 * The loader turns item pictures into 64 x 64 thumbnails on a white ground and hands them over in
 * batches while events are processed. Pictures are drawn and encoded in memory, so the expected
 * pixels follow from their size and colour. Placement is checked against worked rectangles,
 * against ImageMagick and in finished thumbnails. The last tests drive the loading through the
 * catalogue view, together with its tiles, category filter and saved width.
 */
#include <CatalogueView.fm.h>
#include <ItemImageLoader.h>

#include <AppConfig.h>
#include <IniFile.h>
#include <TestApp.h>
#include <TestSupport.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QListView>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// QBuffer stands in for a file, so the encoder writes to memory. RGB32 has no transparency, which
// keeps the white ground from mixing into the colour.
TBytes Png(int width, int height, QColor color = Qt::red) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return TBytes(bytes.begin(), bytes.end());
}

TItem Item(int n, TBytes picture) {
  TItem item;
  item.Code = "I" + std::to_string(100 + n);
  item.Name = "Item " + std::to_string(100 + n);
  item.UOM = "PCS";
  item.Picture = std::move(picture);
  return item;
}

TEST(ItemImageLoader, ThumbnailGeometryMatchesTheImageMagickCommand) {
  // convert -resize 64x64 -background white -gravity center -extent 64x64, worked out per case.
  struct TCase {
    const char* Name;
    int W, H;
    QRect Want;
  };
  // For 100 x 30 the longer side sets the scale, 64/100, so the height is 19.2, rounded to 19, and
  // the top is (64 - 19) / 2 = 22.5, taken up to 23. For 1 x 1000 the width would be 0.064 and is
  // kept at 1.
  const TCase cases[] = {
      {"wide", 200, 100, {0, 16, 64, 32}},    {"wide, odd height", 100, 30, {0, 23, 64, 19}},
      {"tall, odd width", 30, 100, {23, 0, 19, 64}}, {"square", 64, 64, {0, 0, 64, 64}},
      {"small, enlarged", 10, 10, {0, 0, 64, 64}},   {"three to one", 3, 1, {0, 22, 64, 21}},
      {"nearly square", 1000, 999, {0, 0, 64, 64}},  {"hairline", 1, 1000, {32, 0, 1, 64}},
      {"empty", 0, 10, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(FitRect(QSize(c.W, c.H), QSize(64, 64)), c.Want);
  }
  TestApp();
  const QImage thumbnail = MakeThumbnail(Png(100, 30));
  ASSERT_EQ(thumbnail.size(), QSize(64, 64));
  // The picture fills rows 23 to 41, so row 5 is white ground and row 32 is picture.
  EXPECT_EQ(QColor(thumbnail.pixel(32, 5)), QColor(Qt::white));
  EXPECT_EQ(QColor(thumbnail.pixel(32, 32)), QColor(Qt::red));
}

// The rectangle of the pixels that are not white (empty for an all-white image).
QRect NonWhiteBounds(const QImage& AImage) {
  // A default QRect is null, and uniting it with a pixel gives just that pixel, so the first one
  // needs no special case.
  QRect bounds;
  for (int y = 0; y < AImage.height(); ++y)
    for (int x = 0; x < AImage.width(); ++x)
      if (QColor(AImage.pixel(x, y)) != QColor(Qt::white)) bounds |= QRect(x, y, 1, 1);
  return bounds;
}

TEST(ItemImageLoader, ThumbnailPlacementAgreesWithImageMagick) {
  const char* convert = "/usr/bin/convert";
  if (!std::filesystem::exists(convert)) GTEST_SKIP() << "ImageMagick's convert is not installed (package imagemagick)";
  TestApp();
  TTempFolder folder("kassora-thumbnails");
  // Solid pictures, so that the placement alone decides which pixels are not white.
  const QSize sizes[] = {{200, 100}, {100, 30}, {30, 100}, {64, 64}, {65, 64}, {63, 65}, {10, 10}, {7, 3},
                         {3, 1},     {1, 1},    {1, 7},    {1, 100}, {100, 1}, {1, 1000}, {1000, 999}, {333, 200},
                         {128, 5},   {3, 200}};
  for (const QSize& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
    const TBytes png = Png(size.width(), size.height(), QColor(0x20, 0x40, 0xC0));
    const QString in = QString::fromStdString(folder.File("in.png"));
    const QString out = QString::fromStdString(folder.File("out.png"));
    QFile file(in);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(png.data()), qint64(png.size()));
    // Closing flushes the file; convert is another process and sees only what has been written
    // out.
    file.close();
    QProcess::execute(convert, {in, "-resize", "64x64", "-background", "white", "-gravity", "center", "-extent", "64x64", out});
    const QImage theirs(out);
    ASSERT_EQ(theirs.size(), QSize(64, 64));
    const QImage ours = MakeThumbnail(png);
    ASSERT_EQ(ours.size(), QSize(64, 64));
    EXPECT_EQ(NonWhiteBounds(ours), NonWhiteBounds(theirs));
    EXPECT_EQ(NonWhiteBounds(ours), FitRect(size, QSize(64, 64)));
  }
}

TEST(ItemImageLoader, UnreadableAndOversizedPicturesAreRefused) {
  TestApp();
  EXPECT_TRUE(MakeThumbnail({'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'}).isNull());
  // The limit itself is allowed and one pixel more is refused; a height of 2 keeps these wide
  // pictures small in memory.
  EXPECT_TRUE(MakeThumbnail(Png(MaxItemImageSide + 1, 2)).isNull());
  EXPECT_FALSE(MakeThumbnail(Png(MaxItemImageSide, 2)).isNull());
}

TEST(ItemImageLoader, BatchesOfTenAndTheRestSkippingBadPictures) {
  TestApp();
  std::vector<TItem> items;
  for (int i = 0; i < 25; ++i) items.push_back(Item(i, Png(40, 20)));
  items.insert(items.begin() + 3, Item(90, {'x', 'y'}));  // undecodable: skipped, the load goes on
  items.insert(items.begin() + 7, Item(91, {}));          // no picture: keeps the default one
  std::vector<std::size_t> batches;
  bool ended = false;
  auto token = std::make_shared<std::atomic<bool>>(false);
  TItemImageLoader loader(
      items, token, [&](std::vector<TImageResult> batch) { batches.push_back(batch.size()); }, [&] { ended = true; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 10000));
  // 27 items go in and 25 pictures come out. Batches count delivered pictures, so skipped items
  // leave no gaps and the last batch holds 25 - 20 = 5. An item without a picture is no failure,
  // hence one failure and not two.
  EXPECT_EQ(batches, (std::vector<std::size_t>{10, 10, 5}));
  EXPECT_EQ(loader.Failures(), 1);
}

TEST(ItemImageLoader, NothingArrivesOnceTheWindowIsGone) {
  TestApp();
  std::vector<TItem> items;
  for (int i = 0; i < 200; ++i) items.push_back(Item(i, Png(300, 200)));
  auto token = std::make_shared<std::atomic<bool>>(false);
  int calls = 0;
  {
    // The token is raised before the closing brace destroys the loader, while work may still be
    // under way after 5 ms. The counter lives outside the block so that a late callback would
    // still be counted.
    TItemImageLoader loader(items, token, [&](std::vector<TImageResult>) { ++calls; }, [&] { ++calls; });
    QTest::qWait(5);
    *token = true;
  }
  const int before = calls;
  QTest::qWait(50);
  EXPECT_EQ(calls, before);
}

class CatalogueViewTest : public testing::Test {
protected:
  void SetUp() override { TestApp(); }
  // As a member it exists before SetUp runs, so TestApp already starts with the isolated folders.
  TIsolatedFolders Folders{"kassora-catalogue"};
};

TEST_F(CatalogueViewTest, TilesFiltersPicturesAndWidth) {
  std::unordered_map<std::string, TItem> items;
  for (int i = 0; i < 25; ++i) {
    TItem item = Item(i, Png(30, 30));
    // The odd values 1, 3, ... 23 make the 12 tiles expected after filtering; I150, added below,
    // has no category.
    item.Category = {i % 2 ? "odd" : "EVEN"};
    items[item.Code + "|PCS"] = item;
  }
  TItem nameless = Item(50, {});
  nameless.Name.clear();
  items["I150|PCS"] = nameless;
  auto view = std::make_unique<TCatalogueView>(nullptr);
  view->resize(542, 600);
  std::vector<std::string> added;
  view->OnItem = [&](const TItem& item) { added.push_back(item.Code); };
  view->BuildUI(items, {{"EVEN"}, {"ODD"}}, 1366);
  ASSERT_EQ(view->Model().rowCount(), 26);
  // The items come from an unordered map, so the row order is the view's own work: the item
  // without a name is expected first, captioned by its code.
  EXPECT_TRUE(view->Model().data(view->Model().index(0), Qt::DisplayRole).toString().startsWith("I150\n"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !view->IsLoadingImages(); }, 10000));
  EXPECT_EQ(view->BatchSizes(), (std::vector<std::size_t>{10, 10, 5}));
  EXPECT_EQ(view->Model().PicturesShown(), 25);

  view->SelectCategory("odd");
  int shown = 0;
  for (int row = 0; row < view->Model().rowCount(); ++row) shown += !view->Tiles()->isRowHidden(row);
  EXPECT_EQ(shown, 12);
  view->SelectCategory("");
  EXPECT_FALSE(view->Tiles()->isRowHidden(0));

  // With no saved width the view's present one comes back; the 150 saved below is not taken as it
  // is but raised to 186.
  EXPECT_EQ(view->RestoredWidth(1366), 542);
  TIniFile ini;
  ini.WriteString("CheckoutCatalogue", "ItemCartWidth", "150");
  ini.Save(GetGridLayoutIniPath());
  EXPECT_EQ(view->RestoredWidth(1366), 186);
}

TEST_F(CatalogueViewTest, FreeingThePanelMidLoadIsClean) {
  std::unordered_map<std::string, TItem> items;
  for (int i = 0; i < 300; ++i) items["K" + std::to_string(i)] = Item(i, Png(400, 300));
  auto view = std::make_unique<TCatalogueView>(nullptr);
  view->BuildUI(items, {}, 1366);
  QTest::qWait(5);
  // The panel goes while pictures may still be loading. The wait afterwards lets queued events
  // run, and one that still used the freed view could crash the test.
  view.reset();
  QTest::qWait(50);
}

}  // namespace
