// The checkout dialogs driven offscreen with QTest keys and clicks inside their modal loops, under
// a watchdog, with a picture of each at 1366 x 768.

#include "DialogTestSupport.h"

#include <BillDisc.fm.h>
#include <Cart.HoldBill.fm.h>
#include <CheckoutScreenFakes.h>
#include <Item.AdjustDisc.fm.h>
#include <Item.AdjustQty.fm.h>
#include <Item.BatchNo.fm.h>
#include <Item.ChangePriceUOM.fm.h>
#include <Item.SerialNo.fm.h>
#include <Item.SerialNoItemList.fm.h>
#include <Item.SetCustomItem.fm.h>
#include <Sys.HoldBill.fm.h>
#include <Sys.PriceChecker.fm.h>
#include <Sys.TagListBase.fm.h>

#include <CheckoutDialogWidgets.h>

#include <AppSession.h>
#include <Promotion.Types.h>
#include <UserAccessRight.h>

#include <MessageRecorder.h>

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QTest>

namespace {

using TTexts = std::vector<std::string>;

// Execute and ShowModal block until the dialog closes, so each test first registers its steps with
// WhenShown and then opens the window. The steps run inside the modal loop and must end by closing
// it; the checks after the call see the results.
class CheckoutDialogsViewTest : public testing::Test {
protected:
  void SetUp() override {
    // Comes first because Qt needs its application object before a widget is built.
    TestApp();
    TAppSession::ImplicitCurrencyDecimal = 0;
    // The quantity test relies on this: with three decimals "1.2345" stops at "1.234".
    TAppSession::QtyDecimals = 3;
    TAppSession::ZeroPriceBehavior = TZeroPriceBehavior::zpbAllow;
  }
  void TearDown() override { TAppSession::ImplicitCurrencyDecimal = 0; }

  TModalWatchdog Watchdog;
  TMessageRecorder Messages;
  // Starts with no right denied; a test that needs a refusal calls Deny before it opens the
  // dialog.
  TScriptedRights Rights;
};

// The key goes straight to the given widget, so the result does not depend on which one has the
// focus.
void Enter(QWidget* AWidget) { QTest::keyClick(AWidget, Qt::Key_Return); }

}  // namespace

TEST_F(CheckoutDialogsViewTest, BillDiscountKeysRecomputeAndApply) {
  TPromotion promotion;
  promotion.RuleKey = 3;
  promotion.DiscountPercent = 10;
  promotion.MaxDiscountAmount = 20;
  // A starting value that is no discount, so the last check proves that the dialog wrote its
  // result.
  std::string disc = "unset";
  WhenShown<TfrmBillDisc>([](TfrmBillDisc& w) {
    EXPECT_EQ(w.lblPromoDisc->text(), "10% off, capped at 20.00");
    // 10% of 50 is 5, well under the cap of 20, so the promotion leaves 45.
    EXPECT_EQ(w.lblDiscountedTotalAmount->text(), "45.00");  // empty text: the promotion
    EXPECT_FALSE(w.lblPromoDiscAmt->font().strikeOut());
    w.edDiscount->setFocus();
    // The plus, the second percent sign and the 5 behind the sign are refused one by one, which
    // leaves "10%". This shows that the box really uses the key filter.
    QTest::keyClicks(w.edDiscount, "1+0%%5");
    EXPECT_EQ(w.edDiscount->text(), "10%");
    Enter(w.edDiscount);  // recomputes, stays open
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.lblDiscountedTotalAmount->text(), "45.00");
    // The typed 10% gives the same 45 as the promotion, so the struck-out promotion amount is the
    // visible sign that the typed discount replaced it.
    EXPECT_TRUE(w.lblPromoDiscAmt->font().strikeOut());
    ShootOnScreen(w, "BillDisc");
    Enter(w.btnApply);
  });
  EXPECT_TRUE(TfrmBillDisc::Execute(50, "", promotion, 5, disc));
  EXPECT_EQ(disc, "10%");
}

TEST_F(CheckoutDialogsViewTest, LineDiscountTakesPlusAndRefusesOverDiscount) {
  TSalesItems line;
  line.UnitPrice = 10;
  line.Qty = 2;
  line.Remark2 = "old";
  std::string disc, reason;
  WhenShown<TfrmAdjustDisc>([this](TfrmAdjustDisc& w) {
    EXPECT_EQ(w.lblSubTotalAmount->text(), "20.00");
    // The x is filtered out, and 25 is more than the line's 20. The refused Apply must leave the
    // window open, or the next steps would have nothing to work on.
    QTest::keyClicks(w.edDiscount, "25x");
    w.btnApply->click();
    EXPECT_EQ(Messages.Texts(), TTexts{"Over discount."});
    w.edDiscount->clear();
    QTest::keyClicks(w.edDiscount, "10%+2");
    Enter(w.edDiscount);
    // 20 less 10% is 18, less 2 is 16.
    EXPECT_EQ(w.lblDiscountedSubTotalAmount->text(), "16.00");
    // The outer spaces are removed on the way out, as the returned reason shows.
    w.edReason->setText("  damaged ");
    ShootOnScreen(w, "AdjustDisc");
    w.btnApply->click();
  });
  EXPECT_TRUE(TfrmAdjustDisc::Execute(line, disc, reason));
  EXPECT_EQ(disc, "10%+2");
  EXPECT_EQ(reason, "damaged");
}

namespace {

class TViewScale : public IAdjustQtyScale {
public:
  bool IsConnected() const override { return true; }
  void ResetState() override {}
  void Reconnect() override {}
  TScaleWeightEvent& WeightHandler() override { return Weight; }
  TScaleConnectionEvent& ConnectionHandler() override { return Connection; }
  // A handler that does nothing but is not empty, so the test can tell after the dialog that a
  // callable one was put back.
  TScaleWeightEvent Weight = [](Currency, bool) {};
  TScaleConnectionEvent Connection;
};

}  // namespace

TEST_F(CheckoutDialogsViewTest, QuantityFromTheScaleAndTyped) {
  TViewScale scale;
  WhenShown<TfrmAdjustQty>([&scale](TfrmAdjustQty& w) {
    w.btnWeightScale->click();
    EXPECT_EQ(w.btnWeightScale->text(), "Stop Weighing");
    EXPECT_FALSE(w.btnApply->isEnabled());
    // Raised by hand from inside the modal loop, the way a device event would arrive while the
    // window is open. It goes to the dialog's handler, which fills the box.
    scale.Weight(Currency::Parse("1.250"), true);
    EXPECT_EQ(w.edQuantity->text(), "1.250");
    EXPECT_EQ(w.lblQuantity->text(), "Weight stable");
    ShootOnScreen(w, "AdjustQty");
    // Return in the quantity box applies, and this also ends the reading.
    Enter(w.edQuantity);
  });
  EXPECT_EQ(TfrmAdjustQty::Execute(2, &scale), std::optional<Currency>(Currency::Parse("1.25")));
  ASSERT_TRUE(scale.Weight);  // the scale's own handler is back
  scale.Weight(1, true);

  WhenShown<TfrmAdjustQty>([](TfrmAdjustQty& w) {
    // Without a scale the weighing button is hidden and the dialog is for typing alone.
    EXPECT_FALSE(w.btnWeightScale->isVisible());
    w.edQuantity->selectAll();
    // Typed over the selected quantity. The 5 would be a fourth decimal and is refused.
    QTest::keyClicks(w.edQuantity, "1.2345");
    EXPECT_EQ(w.edQuantity->text(), "1.234");
    Enter(w.edQuantity);
  });
  EXPECT_EQ(TfrmAdjustQty::Execute(2, nullptr), std::optional<Currency>(Currency::Parse("1.234")));
}

TEST_F(CheckoutDialogsViewTest, PriceAndUnitButtonsAndImpliedDecimals) {
  // Seven units force a third row of buttons, so the real widgets can be held against the computed
  // height of 220 and top of 152.
  std::vector<TItem> units(7);
  const char* names[] = {"PCS", "BOX", "CTN", "PACK", "DOZ", "KG", "SET"};
  for (int i = 0; i < 7; ++i) {
    units[std::size_t(i)].UOM = names[i];
    // Prices run from 10 to 70, so BOX at index 1 costs 20.
    units[std::size_t(i)].RefPrice = 10 * (i + 1);
  }
  TAppSession::ImplicitCurrencyDecimal = 2;
  std::string uom;
  Currency price;
  bool reset = false;
  WhenShown<TfrmChangePriceUOM>([](TfrmChangePriceUOM& w) {
    EXPECT_EQ(w.pnlUOMType->height(), 220);
    EXPECT_EQ(w.FUOMButtons[6]->y(), 152);
    w.FUOMButtons[1]->click();
    EXPECT_EQ(w.edPrice->text(), "20.00");
    w.edPrice->setFocus();
    w.edPrice->selectAll();
    // With implied decimals the box does not stay empty: clearing it brings back 0.00, and the
    // next digits are added behind that.
    QTest::keyClick(w.edPrice, Qt::Key_Backspace);
    EXPECT_EQ(w.edPrice->text(), "0.00");
    // Behind "0.00" the 5 makes "0.005", which is shown as 0.05; each 0 after it moves the digits
    // one place to the left. The caret has to stay at the end after each rewrite for this to work.
    QTest::keyClicks(w.edPrice, "5");
    EXPECT_EQ(w.edPrice->text(), "0.05");
    QTest::keyClicks(w.edPrice, "0");
    EXPECT_EQ(w.edPrice->text(), "0.50");
    QTest::keyClicks(w.edPrice, "0");
    EXPECT_EQ(w.edPrice->text(), "5.00");
    ShootOnScreen(w, "ChangePriceUOM");
    Enter(w.edPrice);
  });
  // ASSERT, because the unit and price below mean nothing if the dialog was not applied.
  ASSERT_TRUE(TfrmChangePriceUOM::Execute(units, "pcs", 10, true, uom, price, reset));
  EXPECT_EQ(uom, "BOX");
  EXPECT_EQ(price, Currency(5));
}

TEST_F(CheckoutDialogsViewTest, PastingAPriceAsksForTheRight) {
  Rights.Deny({RightId::ChangeSellingPrice});
  TItem pcs;
  pcs.UOM = "PCS";
  pcs.RefPrice = 4;
  std::string uom;
  Currency price;
  bool reset = false;
  WhenShown<TfrmChangePriceUOM>([this](TfrmChangePriceUOM& w) {
    QGuiApplication::clipboard()->setText("1");
    w.edPrice->setFocus();
    w.edPrice->selectAll();
    // A paste puts in the whole text at once, so the right has to be asked when the text changes
    // and not just when a digit key is pressed.
    QTest::keyClick(w.edPrice, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(w.edPrice->text(), "4.50");
    EXPECT_EQ(Rights.Requests, TTexts{RightId::ChangeSellingPrice});
    w.edPrice->insert("9");  // a drop inserts the same way
    EXPECT_EQ(w.edPrice->text(), "4.50");
    // A refusal is not remembered: the next attempt asks again and is put back to the line's price
    // again.
    EXPECT_EQ(Rights.Requests.size(), 2u);
    w.btnCancel->click();
  });
  EXPECT_FALSE(TfrmChangePriceUOM::Execute({pcs}, "PCS", Currency::Parse("4.5"), true, uom, price, reset));
  // After Cancel the output is still the empty text it started with.
  EXPECT_EQ(uom, "");

  // The unit choice alone: "Select", no price part, no Cancel.
  WhenShown<TfrmChangePriceUOM>([](TfrmChangePriceUOM& w) {
    EXPECT_EQ(w.windowTitle(), "Select UOM");
    EXPECT_EQ(w.btnApply->text(), "Select");
    EXPECT_FALSE(w.pnlChangePrice->isVisible());
    EXPECT_FALSE(w.btnCancel->isVisible());
    ShootOnScreen(w, "SelectUOM");
    w.btnApply->click();
  });
  EXPECT_TRUE(TfrmChangePriceUOM::Execute({pcs}, "PCS", 0, false, uom, price, reset));
}

TEST_F(CheckoutDialogsViewTest, HoldRemarkCounterAndPrintBox) {
  std::string remark;
  bool print = false;
  WhenShown<TfrmHoldBill>([](TfrmHoldBill& w) {
    EXPECT_EQ(w.lblCounter->text(), "0/200");
    EXPECT_FALSE(w.cbxPrint->isChecked());
    // Two spaces and 205 letters make 207 characters, cut to 200. That leaves the spaces and 198
    // letters, and once the spaces are trimmed the saved remark has 198.
    w.mmoRemark->setPlainText("  " + QString(205, 'r'));
    EXPECT_EQ(w.mmoRemark->toPlainText().size(), 200);
    EXPECT_EQ(w.lblCounter->text(), "200/200");
    EXPECT_NE(w.lblCounter->styleSheet().indexOf("#ff0000", 0, Qt::CaseInsensitive), -1);
    // Return on the check box ticks it and must not save the dialog, so the window is checked to
    // be still open.
    Enter(w.cbxPrint);
    EXPECT_TRUE(w.cbxPrint->isChecked());
    EXPECT_TRUE(w.isVisible());
    ShootOnScreen(w, "HoldBill");
    w.btnSave->click();
  });
  EXPECT_TRUE(TfrmHoldBill::Execute(remark, print));
  EXPECT_EQ(remark, std::string(198, 'r'));
  EXPECT_TRUE(print);

  WhenShown<TfrmHoldBill>([](TfrmHoldBill& w) {
    w.mmoRemark->setPlainText("x");
    QTest::keyClick(&w, Qt::Key_Escape);
  });
  EXPECT_FALSE(TfrmHoldBill::Execute(remark, print));
  // The variable still held the first remark before this call, so a cancelled dialog must clear
  // it.
  EXPECT_EQ(remark, "");
}

TEST_F(CheckoutDialogsViewTest, HeldBillListFiltersDeletesAndPicks) {
  std::vector<THoldBillData> bills(3);
  const char* docs[] = {"HB-00013", "HB-00012", "HB-00001"};
  for (int i = 0; i < 3; ++i) {
    // The ids run 13, 12, 11, while the last document number ends in 1. A mix-up of id and number
    // would show in the checks below.
    bills[std::size_t(i)].Id = 13 - i;
    bills[std::size_t(i)].SalesNo = docs[i];
    bills[std::size_t(i)].Name = "Cash Sale";
    bills[std::size_t(i)].Amount = 10;
    bills[std::size_t(i)].TaxAmt = Currency::Parse("0.6");
    bills[std::size_t(i)].DiscAmt = 1;
  }
  bills[0].Remark = "Table 4, pay later";
  std::vector<std::int64_t> deleted;
  // The window is built here and not through a static call, so its tag can still be read after it
  // closes.
  TfrmHoldBillList window(bills, [&](std::int64_t id) { deleted.push_back(id); });
  WhenShown<TfrmHoldBillList>([&](TfrmHoldBillList& w) {
    ShootOnScreen(w, "HoldBillList");
    EXPECT_GT(w.Cards[0]->sizeHint().height(), w.Cards[1]->sizeHint().height());  // the remark's line
    QTest::keyClicks(w.edtSearch, "00012");
    EXPECT_FALSE(w.Cards[0]->isVisible());
    EXPECT_TRUE(w.Cards[1]->isVisible());
    w.edtSearch->clear();
    EXPECT_TRUE(w.Cards[0]->isVisible());

    // The answer is queued before the click, because the question is asked while the click is
    // being handled.
    Messages.Answers = {mrYes};
    // QPointer turns null when its widget is destroyed, which is how the test sees that the card
    // is gone.
    QPointer<QWidget> card = w.Cards[2];
    QTest::mouseClick(w.DeleteImages[2], Qt::LeftButton);
    EXPECT_EQ(deleted, std::vector<std::int64_t>{11});
    EXPECT_TRUE(w.isVisible());
    QApplication::processEvents();
    // Deletions put off with deleteLater wait for the event loop to get back to the right level,
    // and processEvents alone may leave them pending inside a nested loop. Sending them explicitly
    // makes the check below dependable.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(card.isNull());  // freed after its own click

    // A click on the card itself picks the bill: the window closes with mrOk and carries the
    // bill's id, 12, in its tag.
    QTest::mouseClick(w.Cards[1], Qt::LeftButton);
  });
  EXPECT_EQ(window.ShowModal(), mrOk);
  EXPECT_EQ(window.Tag(), 12);
  EXPECT_EQ(Messages.Texts(), TTexts{"Delete this hold bill? [HB-00001]"});
}

TEST_F(CheckoutDialogsViewTest, SerialNumbersScannedAndLookedUp) {
  TSalesItems line;
  line.ItemCode = "S1";
  line.ItemDesc = "Phone";
  line.Uom = "PCS";
  // The quantity sets how many serial numbers are needed.
  line.Qty = 2;
  // Exactly the length the entry box allows, so a number at the limit must pass through the grid
  // and the result uncut.
  const std::string fifty(50, 'S');
  TfrmSerialNo window(line, {"SN-9"},
                      [&](const std::string& code, const TTexts& current, const TTexts& excluded, TTexts& selected) {
                        EXPECT_EQ(code, "S1");
                        EXPECT_EQ(current, TTexts{"SN-1"});
                        EXPECT_EQ(excluded, TTexts{"SN-9"});
                        // The returned list replaces the rows. SN-1 is in both and must not appear
                        // twice, which gives two rows.
                        selected = {"SN-1", fifty};
                        return true;
                      });
  WhenShown<TfrmSerialNo>([&](TfrmSerialNo& w) {
    EXPECT_EQ(w.btnSearchEdit->maxLength(), 50);
    QTest::keyClicks(w.btnSearchEdit, "SN-1");
    Enter(w.btnSearchEdit);
    EXPECT_EQ(w.btnSearchEdit->text(), "");
    Enter(w.btnSearchEdit);  // blank: Apply, one number short
    EXPECT_EQ(Messages.Texts(), TTexts{"Please enter at least 2 serial numbers."});
    w.btnLookup->click();
    // ASSERT leaves the steps here if the second row is missing, so the cell below is not read
    // through a null pointer.
    ASSERT_EQ(w.gvSerialNo->rowCount(), 2);
    EXPECT_EQ(w.gvSerialNo->item(1, 1)->text().toStdString(), fifty);
    ShootOnScreen(w, "SerialNo");
    // The same blank Return that was refused before now closes the dialog, since both numbers are
    // there.
    Enter(w.btnSearchEdit);
  });
  EXPECT_EQ(window.ShowModal(), mrOk);
  EXPECT_EQ(window.Controller().Serials(), (TTexts{"SN-1", fifty}));
}

TEST_F(CheckoutDialogsViewTest, SerialItemPickerAndBatchPicker) {
  TItem a, b;
  a.Code = "A100";
  // Long enough to wrap, so the picture shows how a card copes with it.
  a.Name = "Apple with a rather long name that does not fit on one line of the card";
  a.UOM = "PCS";
  b = a;
  b.Code = "B200";
  b.Name = "Bread";
  std::string key;
  WhenShown<TfrmSerialNoItemList>([this](TfrmSerialNoItemList& w) {
    ShootOnScreen(w, "SerialNoItemList");
    // The first item is already in the cart with this serial number. The click gives a message and
    // leaves the window open for the second choice.
    QTest::mouseClick(w.AddImages[0], Qt::LeftButton);
    EXPECT_EQ(Messages.Messages.size(), 1u);
    QTest::keyClicks(w.edtSearch, "bread");
    EXPECT_FALSE(w.Cards[0]->isVisible());
    QTest::mouseClick(w.AddImages[1], Qt::LeftButton);
  });
  EXPECT_TRUE(TfrmSerialNoItemList::Execute({a, b}, {"A100|PCS"}, key));
  EXPECT_EQ(key, "B200|PCS");

  TSalesItems line;
  line.ItemCode = "A100";
  line.BatchNo = "B-1";
  // 6 characters and 24 sevens make a batch of 30.
  const std::string thirty = "BATCH-" + std::string(24, '7');
  std::string batch;
  WhenShown<TfrmBatchNo>([](TfrmBatchNo& w) {
    EXPECT_EQ(w.gvBatchNo->item(0, 2)->checkState(), Qt::Checked);
    // Ticking the second row in the grid must clear the first one by itself, so the two ticks are
    // never both set.
    w.gvBatchNo->item(1, 2)->setCheckState(Qt::Checked);
    EXPECT_EQ(w.gvBatchNo->item(0, 2)->checkState(), Qt::Unchecked);
    ShootOnScreen(w, "BatchNo");
    w.btnApply->click();
  });
  EXPECT_TRUE(TfrmBatchNo::Execute(line, {"B-1", thirty}, batch));
  EXPECT_EQ(batch, thirty);
}

TEST_F(CheckoutDialogsViewTest, TagPickerSearchEnterAndReset) {
  const std::vector<TTagEntry> tags = {{"VIP", "Gold | Silver"}, {"STD", "Standard"}};
  TfrmTagListBase picker(PriceTagTable(), tags);
  picker.InitializeCurrentTag("", "");
  WhenShown<TfrmTagListBase>([](TfrmTagListBase& w) {
    EXPECT_EQ(w.lblCurTagCode->text(), "--");
    QTest::keyClicks(w.edtSearch, "zz");
    EXPECT_TRUE(w.pnlNotFound->isVisible());
    w.edtSearch->clear();
    QTest::keyClicks(w.edtSearch, "Standard");
    Enter(w.edtSearch);  // a description is not a code
    // Return with a text that matches no code clears the box and keeps the window open, although
    // the same text did find a card by its description.
    EXPECT_EQ(w.edtSearch->text(), "");
    EXPECT_TRUE(w.isVisible());
    ShootOnScreen(w, "PriceTag");
    QTest::mouseClick(w.Cards[0], Qt::LeftButton);
  });
  EXPECT_EQ(picker.ShowModal(), mrOk);
  EXPECT_EQ(picker.Controller().SelectedTagCode(), "VIP");

  TfrmTagListBase promoter(PromoterTable(), {{"PR1", "Promoter One"}});
  promoter.InitializeCurrentTag("", "");
  WhenShown<TfrmTagListBase>([](TfrmTagListBase& w) {
    EXPECT_EQ(w.lblCurTagCode->text(), "----");
    ShootOnScreen(w, "Promoter");
    // Reset closes the dialog as a normal choice, with mrOk. The caller tells it from a picked tag
    // by ResetToDefault, and the code is the table's default "----".
    QTest::mouseClick(w.lblReset, Qt::LeftButton);
  });
  EXPECT_EQ(promoter.ShowModal(), mrOk);
  EXPECT_TRUE(promoter.Controller().ResetToDefault());
  EXPECT_EQ(promoter.Controller().SelectedTagCode(), "----");
}

TEST_F(CheckoutDialogsViewTest, CustomItemAndPriceChecker) {
  TAppSession::ImplicitCurrencyDecimal = 2;
  std::string name;
  Currency price;
  WhenShown<TfrmSetCustomItem>([this](TfrmSetCustomItem& w) {
    // Return on an empty name tries to apply and is refused, and the window stays open for the
    // steps that follow.
    Enter(w.edName);
    EXPECT_EQ(Messages.Texts(), TTexts{"Name cannot be empty."});
    QTest::keyClicks(w.edName, " Gift wrap ");
    w.edPrice->setFocus();
    w.edPrice->selectAll();
    // The first digit replaces the selected text and is shown as 0.01, the next makes 0.12 and the
    // last 1.23.
    QTest::keyClicks(w.edPrice, "123");
    EXPECT_EQ(w.edPrice->text(), "1.23");
    ShootOnScreen(w, "CustomItem");
    Enter(w.edPrice);
  });
  EXPECT_TRUE(TfrmSetCustomItem::Execute("", 0, name, price));
  EXPECT_EQ(name, "Gift wrap");
  EXPECT_EQ(price, Currency::Parse("1.23"));

  TItem pcs;
  pcs.Code = "A100";
  pcs.Name = "Apple";
  pcs.UOM = "PCS";
  pcs.Rate = 1;
  pcs.RefPrice = Currency::Parse("12.5");
  // Twelve copies of one unit, so there are many cards for the picture and the count.
  std::vector<TItem> many(12, pcs);
  // The barcode lookup misses each time, so a hit has to come from the item code, which then
  // brings all the units.
  TPriceCheckerLookups lookups{[](const std::string&) { return std::optional<TItem>(); },
                               [&](const std::string& code) {
                                 return code == "a100" ? std::optional<TItem>(pcs) : std::optional<TItem>();
                               },
                               [&](const std::string&) { return many; }};
  WhenShown<TfrmPriceChecker>([](TfrmPriceChecker& w) {
    QTest::keyClicks(w.btnSearchEdit, "a100");
    Enter(w.btnSearchEdit);
    EXPECT_EQ(w.Cards.size(), 12u);
    // The box is emptied after a lookup, so the next scan does not run on from the last text.
    EXPECT_EQ(w.btnSearchEdit->text(), "");
    ShootOnScreen(w, "PriceChecker");
    QTest::keyClicks(w.btnSearchEdit, "none");
    Enter(w.btnSearchEdit);
    EXPECT_TRUE(w.Cards.empty());
    EXPECT_EQ(w.lblItemCode->text(), "Item not found");
    // The price checker gives no result back; Escape is what ends its loop here.
    QTest::keyClick(&w, Qt::Key_Escape);
  });
  TfrmPriceChecker::Execute(lookups);
}
