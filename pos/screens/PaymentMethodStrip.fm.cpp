/*
 * Creates the four strip buttons as real widgets and binds each one to its handler while it is
 * being built. Each button sits in its own cell of a grid whose rows and columns share the space
 * equally. A press calls the method handler with the code stored in the button's connection, or
 * the handler for more payments; the payment list is not needed afterwards.
 */
#include "PaymentMethodStrip.fm.h"

#include <ImageResources.h>

#include <QGridLayout>
#include <QToolButton>

#include <algorithm>

namespace {

constexpr std::uint32_t MethodColor = 0x6B4EE1;
constexpr std::uint32_t MoreColor = 0x7D6CE0;

QIcon IconOrNone(const char* AName) { return ImageExists(AName) ? ImageIcon(AName) : QIcon(); }

}  // namespace

const char* TfrmPaymentButtons::IconName(std::int32_t APMType) {
  switch (APMType) {
    case 0: return "CASH";
    case 1: return "CREDIT_CARD";
    case 2:
    case 3: return "EWALLET";
    default: return "MORE_WHITE";
  }
}

std::string TfrmPaymentButtons::Caption(const TPayment& AMethod) {
  if (AMethod.ShortcutActive && !AMethod.ShortcutKey.empty())
    return AMethod.Name + "\n[" + AMethod.ShortcutKey + "]";
  return AMethod.Name;
}

TfrmPaymentButtons::TfrmPaymentButtons(QWidget* AParent, const std::vector<TPayment>& AMethods, TImagePos AImagePos,
                                       int ARows, int ACols, std::function<void(const std::string&)> AOnMethod,
                                       std::function<void()> AOnMore)
    : QWidget(AParent) {
  setObjectName("paymentButtons");
  setAutoFillBackground(true);
  setStyleSheet("background: white;");
  auto* grid = new QGridLayout(this);
  grid->setObjectName("grdPayment");
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  // At least one row and one column, because the cell position below divides by the column count.
  const int rows = std::max(ARows, 1);
  const int cols = std::max(ACols, 1);
  for (int c = 0; c < cols; ++c) grid->setColumnStretch(c, 1);
  for (int r = 0; r < rows; ++r) grid->setRowStretch(r, 1);

  // Slots from this count up to the third are drawn as empty places; the fourth is reserved
  // whatever the number of methods.
  const std::size_t count = std::min<std::size_t>(AMethods.size(), 3);
  for (int i = 0; i < 4; ++i) {
    auto* button = new QToolButton(this);
    button->setObjectName(QString("btnPm%1").arg(i + 1));
    button->setCursor(Qt::PointingHandCursor);
    // A press leaves the keyboard focus where it was, for example in an input field of the
    // checkout.
    button->setFocusPolicy(Qt::NoFocus);
    // Ignored size hints keep a long caption from widening its cell, so the equal stretch factors
    // alone decide the sizes.
    button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    button->setIconSize(QSize(24, 24));
    // The colour is written as six hexadecimal digits padded with zeros, since a shorter number
    // would be read as another colour or none.
    button->setStyleSheet(QString("QToolButton { background: #%1; color: white; border: none; border-radius: 6px;"
                                  " font-size: 10pt; font-weight: 600; padding: 4px; }")
                              .arg(i == 3 ? MoreColor : MethodColor, 6, 16, QChar('0')));
    FButtons[i] = button;
    // The grid has no spacing of its own; the 4 pixel margins of two neighbouring cells make a gap
    // of 8 between buttons.
    auto* cell = new QWidget(this);
    auto* cellLayout = new QGridLayout(cell);
    cellLayout->setContentsMargins(4, 4, 4, 4);
    cellLayout->addWidget(button);
    // Fills row by row: with two columns the fourth button (i = 3) lands in row 1, column 1.
    grid->addWidget(cell, i / cols, i % cols);

    if (i == 3) {
      button->setText("More Payment");
      button->setToolTip("MORE");
      button->setIcon(IconOrNone("MORE_WHITE"));
      QObject::connect(button, &QToolButton::clicked, this, [AOnMore] {
        if (AOnMore) AOnMore();
      });
    } else if (std::size_t(i) < count) {
      const TPayment& method = AMethods[i];
      button->setText(QString::fromStdString(Caption(method)));
      button->setIcon(IconOrNone(IconName(method.PMType)));
      button->setToolTip(QString::fromStdString(method.Code));
      // The code is captured by value because the method is a reference into the caller's list,
      // which may be gone when the button is pressed. An empty handler is tolerated.
      QObject::connect(button, &QToolButton::clicked, this, [AOnMethod, code = method.Code] {
        if (AOnMethod) AOnMethod(code);
      });
    } else {
      // A slot without a method reads as an empty place, not as a button without a caption.
      button->setCursor(Qt::ArrowCursor);
      button->setStyleSheet("QToolButton { background: #FAFAFD; border: 1px dashed #D6D1F3; border-radius: 6px; }");
    }
  }
  // Comes after the loop, since it goes through FButtons and needs all four pointers set.
  SetImagePos(AImagePos);
}

void TfrmPaymentButtons::SetImagePos(TImagePos APos) {
  for (QToolButton* button : FButtons)
    button->setToolButtonStyle(APos == TImagePos::ipTop ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonTextBesideIcon);
}
