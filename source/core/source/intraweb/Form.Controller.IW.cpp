/*
 * Keeps a session's list of pages in step with its page host. OpenForm looks a page up by help
 * keyword and either shows it again or passes a new one to AddForm; closing takes a page off the
 * list and then releases it.
 */
#include "Form.Controller.IW.h"

#include <Framework.Decorator.h>

#include <algorithm>

std::function<TIWFormController*()> CurrentFormController;

TIWAppForm& TIWFormController::AddForm(std::unique_ptr<TIWAppForm> form) {
  Framework::TDecoratorFactoryCatalog::CheckDecorate(*form, "TIWAppForm");
  TIWAppForm& page = FHost.Adopt(std::move(form));
  FHost.Show(page);
  FForms.push_back(&page);
  return page;
}

TIWAppForm* TIWFormController::FindForm(const std::string& aID) const {
  const auto it = std::find_if(FForms.begin(), FForms.end(), [&](TIWAppForm* f) { return f->HelpKeyword == aID; });
  return it == FForms.end() ? nullptr : *it;
}

TIWAppForm& TIWFormController::OpenForm(const std::string& aID,
                                        const std::function<std::unique_ptr<TIWAppForm>(const std::string&)>& aFactory) {
  if (TIWAppForm* open = FindForm(aID)) {
    SetActive(*open);
    return *open;
  }
  // The factory runs only when no page was found. It must set the help keyword to aID, or the next
  // call will not find this page.
  return AddForm(aFactory(aID));
}

void TIWFormController::SetActive(TIWAppForm& form) { FHost.Show(form); }

void TIWFormController::CloseForm(TIWAppForm& form) {
  const auto it = std::find(FForms.begin(), FForms.end(), &form);
  if (it == FForms.end()) return;
  // Removed before the release, so the list never holds a pointer to a released page.
  FForms.erase(it);
  FHost.Release(form);
}

void TIWFormController::CloseAll() {
  // The end of the list is read anew in each round, so the loop holds no iterator across a
  // release.
  while (!FForms.empty()) {
    TIWAppForm* form = FForms.back();
    FForms.pop_back();
    FHost.Release(*form);
  }
}
