#pragma once

#include <WebForm.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The open pages of one web session, in the order they were added. The session's page host owns
// the pages; this list only refers to them. Used by the one thread serving the session at a time.
class TIWFormController {
public:
  explicit TIWFormController(IWebFormHost& host) : FHost(host) {}
  TIWFormController(const TIWFormController&) = delete;
  TIWFormController& operator=(const TIWFormController&) = delete;

  // Applies the decorators registered for "TIWAppForm", hands the page to the host, shows it and
  // appends it to the list. A decorator's exception passes on and the page is dropped.
  TIWAppForm& AddForm(std::unique_ptr<TIWAppForm> form);
  // The first open page whose help keyword is exactly aID, or null.
  TIWAppForm* FindForm(const std::string& aID) const;
  // The open page of aID made active, or a new one from aFactory added and shown.
  TIWAppForm& OpenForm(const std::string& aID,
                       const std::function<std::unique_ptr<TIWAppForm>(const std::string&)>& aFactory);
  void SetActive(TIWAppForm& form);
  // Removes the page from the list and releases it; a page that is not in the list is left alone.
  void CloseForm(TIWAppForm& form);
  // Releases every open page, the last added first.
  void CloseAll();

  const std::vector<TIWAppForm*>& Forms() const { return FForms; }

private:
  IWebFormHost& FHost;
  std::vector<TIWAppForm*> FForms;
};

// Answers the form controller of the session the calling thread serves; set by the host.
extern std::function<TIWFormController*()> CurrentFormController;
