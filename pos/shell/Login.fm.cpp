/*
 * Lays out the sign-in page and forwards its input to FController, which holds the sign-in and
 * database logic. The picture takes two steps: LoadLoginImages reads the settings into FPicture
 * and FFitMode, then LoadPicture draws them at the label's current size. Resizing repeats only the
 * second step, while the picture menu stores a choice before showing it. Exceptions from signing
 * in or switching the database end in a message box here.
 */
#include "Login.fm.h"

#include "FormFields.h"

#include <AppColor.h>
#include <ImageResources.h>

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>
#include <QToolButton>
#include <QVBoxLayout>


TfrmLogin::TfrmLogin(QWidget* owner, IMainWindow& mainWindow, TLoginServices services)
    : TBaseForm(owner), FController(mainWindow, std::move(services)) {
  // The style sheet selector below matches this name, which keeps the background from spreading to
  // the child widgets; change both together.
  setObjectName("frmLogin");
  setWindowTitle("Kassora System");
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QString("#frmLogin { background: %1; }").arg(ColorText(TAppColor::SurfaceMuted)));

  imgLogo1 = new QLabel(this);
  imgLogo1->setAlignment(Qt::AlignCenter);
  imgLogo1->setContextMenuPolicy(Qt::CustomContextMenu);
  popImage = new QMenu(this);
  QAction* miLoad = popImage->addAction("Load Image");
  QAction* miClear = popImage->addAction("Clear Image");
  QAction* miStretch = popImage->addAction("Scale To Proportional Stretch ");
  QAction* miFit = popImage->addAction("Scale To Fit");
  // The signal reports the position in the label's own coordinates, while a popup menu needs
  // screen coordinates.
  connect(imgLogo1, &QLabel::customContextMenuRequested, this,
          [this](const QPoint& at) { popImage->popup(imgLogo1->mapToGlobal(at)); });
  connect(miLoad, &QAction::triggered, this, [this] {
    const QString file = QFileDialog::getOpenFileName(this, "Load Image", {}, "Images (*.jpg *.jpeg *.png *.bmp)");
    // An empty name means the file dialog was cancelled, so the current picture stays.
    if (file.isEmpty()) return;
    FController.SetLoginImage(file.toStdString());
    LoadLoginImages();
  });
  connect(miClear, &QAction::triggered, this, [this] {
    // An empty path leaves FPicture null on reload, which brings the built-in picture back.
    FController.SetLoginImage("");
    LoadLoginImages();
  });
  connect(miStretch, &QAction::triggered, this, [this] {
    FController.SetImageSizeMode(2);
    // Redraws with the new mode straight away; the picture file need not be read again.
    SetFitMode(2);
  });
  connect(miFit, &QAction::triggered, this, [this] {
    FController.SetImageSizeMode(3);
    SetFitMode(3);
  });

  pnlStaffLogin = new QFrame(this);
  pnlStaffLogin->setObjectName("pnlStaffLogin");
  // resizeEvent takes its card widths from these limits: the minimum beside the picture, the
  // maximum as the cap when the card stands alone.
  pnlStaffLogin->setMinimumWidth(514);
  pnlStaffLogin->setMaximumWidth(600);
  pnlStaffLogin->setStyleSheet("#pnlStaffLogin { background: white; }");

  auto* logo = new QLabel(pnlStaffLogin);
  logo->setMinimumSize(220, 56);
  LoadImageResource(logo, "Kassora");

  auto* heading = new QLabel("Staff Login", pnlStaffLogin);
  heading->setStyleSheet(QString("font-size: 22pt; font-weight: 700; color: %1;").arg(ColorText(TAppColor::TextPrimary)));
  auto* language = new QLabel("English", pnlStaffLogin);
  language->setStyleSheet(QString("color: %1; border: 1px solid %2; border-radius: 12px; padding: 3px 12px;")
                              .arg(ColorText(TAppColor::TextMuted), ColorText(TAppColor::Border)));
  auto* header = new QHBoxLayout;
  header->addWidget(heading);
  header->addStretch();
  header->addWidget(language, 0, Qt::AlignVCenter);
  auto* scan = new QLabel("Scan Staff Card", pnlStaffLogin);
  scan->setStyleSheet(QString("color: %1;").arg(ColorText(TAppColor::TextMuted)));

  edStaffID = NewTextField(pnlStaffLogin, "Enter your staff ID");
  UpperCaseAsTyped(edStaffID);
  edPassword = NewTextField(pnlStaffLogin, "Enter your password");
  MaskWithReveal(edPassword);
  connect(edStaffID, &QLineEdit::returnPressed, this, [this] { edPassword->setFocus(); });
  connect(edPassword, &QLineEdit::returnPressed, this, [this] { LoginClick(); });

  btnLogin = new QPushButton("Login ", pnlStaffLogin);
  btnLogin->setMinimumHeight(48);
  // In a dialog, an auto-default button is also pressed by Enter in a text box; the password box
  // already calls LoginClick on Enter, so that would sign in twice.
  btnLogin->setAutoDefault(false);
  QFont font = btnLogin->font();
  font.setPointSizeF(12);
  btnLogin->setFont(font);
  SetButtonColors(btnLogin, TAppColor::Primary, TAppColor::OnPrimary);
  connect(btnLogin, &QPushButton::clicked, this, [this] { LoginClick(); });

  imgSetting = new QToolButton(pnlStaffLogin);
  imgSetting->setAutoRaise(true);
  imgSetting->setCursor(Qt::PointingHandCursor);
  imgSetting->setIconSize(QSize(22, 22));
  imgSetting->setToolTip("Database");
  LoadImageResource(imgSetting, "MENU_SETTING");
  connect(imgSetting, &QToolButton::clicked, this, [this] {
    try {
      FController.SwitchDatabase();
    } catch (const std::exception& e) {
      PosMessageDlg(e.what(), mtError, mbOK);
    }
  });
  auto* settingRow = new QHBoxLayout;
  settingRow->addStretch();
  settingRow->addWidget(imgSetting);

  auto* body = new QVBoxLayout;
  body->setSpacing(10);
  body->addWidget(logo, 0, Qt::AlignLeft);
  body->addSpacing(28);
  body->addLayout(header);
  body->addWidget(scan);
  body->addSpacing(22);
  body->addWidget(NewFieldCaption(pnlStaffLogin, "BADGE_BLACK", "Staff ID"));
  body->addWidget(edStaffID);
  body->addSpacing(10);
  body->addWidget(NewFieldCaption(pnlStaffLogin, "PIN", "Password"));
  body->addWidget(edPassword);
  body->addSpacing(24);
  body->addWidget(btnLogin);

  auto* card = new QVBoxLayout(pnlStaffLogin);
  card->setContentsMargins(64, 40, 64, 20);
  // Spare height is split 2 to 3, so the fields sit a little above the middle: of 100 spare
  // pixels, 40 go above and 60 below.
  card->addStretch(2);
  card->addLayout(body);
  card->addStretch(3);
  card->addLayout(settingRow);

  LoadLoginImages();
}

void TfrmLogin::LoadLoginImages() {
  // Emptied first, so that a cleared path, a missing file or a failed load all fall back to the
  // built-in picture.
  FPicture = QPixmap();
  // Without a usable stored number the current mode stays, which is 2 on a new form.
  if (const std::optional<int> mode = FController.ImageSizeMode()) FFitMode = *mode;
  const QString file = QString::fromStdString(FController.LoginImage());
  // A picture file that has gone away is skipped: the built-in picture stays.
  if (!file.isEmpty() && QFileInfo::exists(file)) FPicture.load(file);
  LoadPicture();
}

void TfrmLogin::SetFitMode(int mode) {
  FFitMode = mode;
  LoadPicture();
}

void TfrmLogin::LoadPicture() {
  // A label without width or height would give a null pixmap that cannot be painted, hence the
  // stand-by size.
  const QSize size = imgLogo1->size().isEmpty() ? QSize(760, 688) : imgLogo1->size();
  // Any mode other than 3 fills the label and crops. A 1000 by 500 picture on 760 by 688 becomes
  // 1376 by 688, drawn at x = -308, so 308 pixels are lost on each side. Mode 3 makes it 760 by
  // 380, drawn at y = 154 with bands above and below.
  const Qt::AspectRatioMode aspect = FFitMode == 3 ? Qt::KeepAspectRatio : Qt::KeepAspectRatioByExpanding;
  QPixmap shown(size);
  // A new pixmap has undefined content, and this colour is what shows in the bands around a fitted
  // picture.
  shown.fill(QColor(TAppColor::SurfaceMuted));
  QPainter painter(&shown);
  if (!FPicture.isNull()) {
    const QPixmap scaled = FPicture.scaled(size, aspect, Qt::SmoothTransformation);
    painter.drawPixmap((size.width() - scaled.width()) / 2, (size.height() - scaled.height()) / 2, scaled);
  } else if (ImageExists("LOGIN_IMAGE")) {
    QSvgRenderer renderer(QString(":/images/LOGIN_IMAGE.svg"));
    renderer.setAspectRatioMode(FFitMode == 3 ? Qt::KeepAspectRatio : Qt::KeepAspectRatioByExpanding);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
  }
  // The pixmap remains the painter's target until this call, so painting must end before the label
  // receives it.
  painter.end();
  imgLogo1->setPixmap(shown);
}

void TfrmLogin::showEvent(QShowEvent* event) {
  TBaseForm::showEvent(event);
  // Clearing on show means a sign-in page that comes back does not still hold the previous staff
  // ID and password.
  edStaffID->clear();
  edPassword->clear();
  edStaffID->setFocus();
}

void TfrmLogin::resizeEvent(QResizeEvent* event) {
  TBaseForm::resizeEvent(event);
  // The 1280 limit is repeated in CardPlacement and must stay equal to it, or the card's size and
  // position would follow different layouts. At 1280 the card is 514 wide and full height, leaving
  // 766 for the picture; at 1000 by 700 it is 600 by 688 and the picture is hidden.
  const int cardWidth = width() >= 1280 ? pnlStaffLogin->minimumWidth() : std::min(pnlStaffLogin->maximumWidth(), width());
  const int cardHeight = width() >= 1280 ? height() : std::min(height(), 688);
  const auto place = TLoginController::CardPlacement(width(), height(), cardWidth, cardHeight);
  pnlStaffLogin->setGeometry(place.Left, place.Top, cardWidth, cardHeight);
  imgLogo1->setVisible(place.ImageVisible);
  if (place.ImageVisible) {
    imgLogo1->setGeometry(0, 0, width() - cardWidth, height());
    // Must follow setGeometry, because LoadPicture reads the label's size. It scales from the
    // untouched FPicture, so repeated resizing does not degrade the image.
    LoadPicture();
  }
}

void TfrmLogin::LoginClick() {
  // Stays false when the version check stops the sign-in, so the typed password is kept for
  // another try; an exception keeps it as well by returning early.
  bool clear = false;
  try {
    clear = FController.Login(edStaffID->text().toStdString(), edPassword->text().toStdString());
  } catch (const std::exception& e) {
    PosMessageDlg(e.what(), mtError, mbOK);
    return;
  }
  if (clear) edPassword->clear();
}
