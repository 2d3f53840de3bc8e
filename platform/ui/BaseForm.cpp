/*
 * Gives windows a shared modal run, width-dependent fonts and a rounded button paint. A show event
 * leads to ScaleFonts, which takes its factor from the main window's width and rebuilds fonts and
 * style sheets from values kept on the buttons as dynamic properties. The static colour and style
 * setters write those same properties, so they can be called before the first show and take effect
 * then.
 */
#include "BaseForm.h"

#include "AppColor.h"
#include "MainForm.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

#include <cmath>

namespace {
constexpr const char* DesignSizeProperty = "kassoraDesignPointSize";
constexpr const char* FillProperty = "kassoraFill";
constexpr const char* TextProperty = "kassoraText";
constexpr const char* OwnStyleProperty = "kassoraOwnStyle";

QString RoundButtonStyle(const QPushButton* button) {
  // An unset property gives an invalid QVariant, which is how a colour that was never set is told
  // from black (0).
  const QVariant ownFill = button->property(FillProperty);
  const QVariant ownText = button->property(TextProperty);
  const std::uint32_t fill = ownFill.isValid() ? ownFill.toUInt() : 0xFFFFFF;
  // A button with its own colour has no separate border.
  const std::uint32_t border = ownFill.isValid() ? fill : 0xE2E2E2;
  const std::uint32_t text = ownText.isValid() ? ownText.toUInt() : 0x252525;
  auto state = [&](const char* selector, double f) {
    return QString("QPushButton%1 { background-color: %2; border: 1px solid %3; color: %4; }")
        .arg(selector, ColorText(LightenColor(fill, f)), ColorText(LightenColor(border, f)),
             ColorText(LightenColor(text, f)));
  };
  // For the default white fill, hover and disabled stay white, as white cannot get lighter, while
  // pressed gives 255 * 0.94 = 239.7, so #F0F0F0. The default text 0x252525 fades to #A8A8A8 when
  // disabled (37 + 218 * 0.6 = 167.8).
  return QString("QPushButton { border-radius: 8px; padding: 6px 14px; }") + state("", 0) +
         state(":hover", 0.15) + state(":disabled", 0.6) +
         QString("QPushButton:pressed { background-color: %1; }").arg(ColorText(LightenColor(fill, -0.06)));
}
}  // namespace

TBaseForm::TBaseForm(QWidget* owner) : QDialog(owner) {}

int TBaseForm::ShowModal() {
  QWidget* main = ApplicationMainForm();
  if (main && main != this) {
    // Reparenting with the current flags keeps a frameless window frameless; setParent without
    // flags would reset them and make the dialog a plain child widget.
    if (!parentWidget()) setParent(main, windowFlags() | Qt::Dialog);
    // A window designed with a size keeps it (never beyond the main window); the others take the
    // size their contents ask for.
    if (testAttribute(Qt::WA_Resized)) resize(size().boundedTo(main->size()));
    else adjustSize();
    const QRect area = main->frameGeometry();
    move(area.center() - rect().center());
  }
  setWindowModality(Qt::ApplicationModal);
  return exec();
}

double TBaseForm::FontScaleForWidth(int width) {
  if (width < 1024) return 0.9;
  if (width < 1366) return 1.0;
  if (width < 1920) return 1.1;
  if (width < 2560) return 1.2;
  return 1.25;
}

double TBaseForm::FontScale() {
  const QWidget* main = ApplicationMainForm();
  return main ? FontScaleForWidth(main->width()) : 1.0;
}

void TBaseForm::SetButtonColors(QPushButton* button, std::uint32_t fill, std::uint32_t text) {
  // Before the first show only the properties are stored, and ScaleFonts builds the style from
  // them. Once a design size exists that has already happened, so the style is rebuilt at once.
  button->setProperty(FillProperty, fill);
  button->setProperty(TextProperty, text);
  if (button->property(DesignSizeProperty).isValid()) button->setStyleSheet(RoundButtonStyle(button));
}

void TBaseForm::KeepOwnStyle(QPushButton* button) { button->setProperty(OwnStyleProperty, true); }

void TBaseForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  ScaleFonts();
}

void TBaseForm::keyPressEvent(QKeyEvent* event) {
  if (!isWindow()) {
    QWidget::keyPressEvent(event);
    return;
  }
  QDialog::keyPressEvent(event);
}

void TBaseForm::ScaleFonts() {
  const double scale = FontScale();
  // Controls of a window embedded in this one (a module inside the main window) belong to that
  // window, which scales them when it shows.
  auto ownedHere = [this](const QWidget* w) {
    // The walk stops at this window or at the top; meeting another TBaseForm on the way means the
    // control belongs to that one.
    for (const QWidget* p = w->parentWidget(); p && p != this; p = p->parentWidget())
      if (dynamic_cast<const TBaseForm*>(p)) return false;
    return true;
  };
  for (QAbstractItemView* grid : findChildren<QAbstractItemView*>()) {
    if (!ownedHere(grid)) continue;
    QFont font = grid->font();
    // The size derives from a constant 10 points, so repeated shows cannot accumulate: at scale
    // 1.1 and 96 dpi it is 1.1 * 10 * 96 / 72 = 14.67, so 15 pixels.
    font.setPixelSize(int(std::lround(scale * 10 * grid->logicalDpiY() / 72.0)));
    grid->setFont(font);
    AdjustGridFonts();
  }
  for (QPushButton* button : findChildren<QPushButton*>()) {
    if (!ownedHere(button)) continue;
    // The design size is kept from the first show so that showing again does not scale twice.
    QVariant design = button->property(DesignSizeProperty);
    if (!design.isValid()) {
      design = button->font().pointSizeF();
      button->setProperty(DesignSizeProperty, design);
    }
    QFont font = button->font();
    font.setPointSizeF(std::round(design.toDouble() * scale));
    font.setBold(false);
    button->setFont(font);
    button->setCursor(Qt::PointingHandCursor);
    // The check comes after the font and cursor are set, so a button with its own style still gets
    // those.
    if (button->property(OwnStyleProperty).toBool()) continue;
    button->setFlat(true);
    button->setStyleSheet(RoundButtonStyle(button));
  }
}
