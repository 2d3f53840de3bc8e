#pragma once

#include <BaseForm.h>
#include <MemDataSet.h>
#include <POSModels.h>

#include <functional>
#include <string>

class TDataGrid;
class QLabel;
class QPushButton;

using TItemTemplateAddProc = std::function<void(const TItem& AItem, const std::string& AItemTemplateName, bool AEnableCheck)>;

// "Item Template": the item templates in a grid. From the checkout only active templates are
// listed, and the cart image of a row (or a double click) adds all its lines to the cart through
// AddToCart and closes the window; elsewhere every template is listed with "Is Active" and a
// double click shows its lines. Esc closes the window only from the checkout.
class TfrmItemTpl : public TBaseForm {
public:
  // Loads the templates; database errors pass to the caller.
  TfrmItemTpl(bool AIsFromCheckout, TItemTemplateAddProc AAddToCart, QWidget* AOwner = nullptr);
  ~TfrmItemTpl() override;

  // The checkout's use: shows the window modally; lines go through AAddToCart.
  static void Execute(const TItemTemplateAddProc& AAddToCart, QWidget* AOwner = nullptr);

  TMemDataSet& Templates() { return FTemplates; }
  // Adds the current template's lines and closes the window (the cart image's click).
  void AddCurrentToCart();

  TDataGrid* gvItemTplList = nullptr;

protected:
  void keyPressEvent(QKeyEvent* AEvent) override;

private:
  bool FIsFromCheckout;
  TItemTemplateAddProc FAddToCart;
  TMemDataSet FTemplates;
};

// "Item Template": the lines of one template, read-only.
class TfrmItemTplDtl : public TBaseForm {
public:
  TfrmItemTplDtl(const std::string& AItemTplCode, const std::string& AItemTplName, QWidget* AOwner = nullptr);
  ~TfrmItemTplDtl() override;

  QLabel* vlName = nullptr;
  QLabel* vlDesc = nullptr;
  TDataGrid* gvItemTplDtl = nullptr;
  QPushButton* btnClose = nullptr;

private:
  TMemDataSet FLines;
};
