#pragma once

#include <QFrame>

// The member card the checkout shows in its member area. Membership is not offered yet: the card
// says so in front of the member panel it will show later.
class TfrmMembership : public QFrame {
public:
  explicit TfrmMembership(QWidget* AParent);
};
