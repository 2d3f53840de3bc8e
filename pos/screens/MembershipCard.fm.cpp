/*
 * Builds both pages of the card once, in the constructor, and stacks them so that one is visible
 * at a time. The member page holds fixed sample texts and the other page holds the notice, which
 * is made the current one at the end. Nothing here reads member data or connects a signal, so the
 * card stays as it was built.
 */
#include "MembershipCard.fm.h"

#include <ImageResources.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// The label keeps its fixed size even when the image is absent, so the rows around it are laid out
// the same with or without the picture.
QLabel* Picture(QWidget* AParent, const char* AName, int ASize) {
  auto* label = new QLabel(AParent);
  label->setObjectName(QString("img") + AName);
  label->setFixedSize(ASize, ASize);
  if (ImageExists(AName)) label->setPixmap(ImagePixmap(AName, QSize(ASize, ASize)));
  return label;
}

}  // namespace

TfrmMembership::TfrmMembership(QWidget* AParent) : QFrame(AParent) {
  setObjectName("frmMembership");
  // The object name in the selector limits the border to the card itself; labels are QFrames too
  // and would otherwise each get one.
  setStyleSheet("QFrame#frmMembership { background: white; border: 1px solid #E0E0E8; border-radius: 6px; }");
  auto* stack = new QStackedLayout(this);

  auto* member = new QWidget(this);
  auto* memberRow = new QHBoxLayout(member);
  memberRow->addWidget(Picture(member, "PERSON", 24));
  auto* details = new QVBoxLayout();
  details->addWidget(new QLabel("M0001  Member", member));
  details->addWidget(new QLabel("Points: 0", member));
  auto* birthday = new QHBoxLayout();
  birthday->addWidget(Picture(member, "BIRTHDAY", 16));
  birthday->addWidget(new QLabel("-", member), 1);
  details->addLayout(birthday);
  memberRow->addLayout(details, 1);
  memberRow->addWidget(Picture(member, "SEARCH", 20));

  auto* upcoming = new QWidget(this);
  auto* row = new QHBoxLayout(upcoming);
  row->setContentsMargins(8, 4, 8, 4);
  row->addWidget(Picture(upcoming, "USER", 28));
  auto* texts = new QVBoxLayout();
  auto* title = new QLabel("Member", upcoming);
  title->setStyleSheet("font-weight: 600;");
  auto* note = new QLabel("Membership will be available in an upcoming update.", upcoming);
  note->setStyleSheet("color: #8A8A96;");
  note->setWordWrap(true);
  texts->addWidget(title);
  texts->addWidget(note);
  row->addLayout(texts, 1);
  row->addWidget(Picture(upcoming, "CLOCK", 16));
  row->addWidget(Picture(upcoming, "UPCOMING", 16));

  stack->addWidget(member);
  stack->addWidget(upcoming);
  // A stacked layout shows the page added first, so without this call the sample member page would
  // be in front.
  stack->setCurrentWidget(upcoming);
}
