/*
 * Filters keys for the amount box, parses its text and opens the counter at most once per
 * controller object.
 */
#include "OpenCtr.Controller.h"

#include "dmCounter.h"

#include <GeneralHelpers.h>
#include <SearchText.h>

bool TOpenCtrController::AcceptsAmountKey(const std::string& text, char key) {
  if (key == '\b' || (key >= '0' && key <= '9')) return true;
  return key == '.' && text.find('.') == std::string::npos;
}

Currency TOpenCtrController::ParseAmount(const std::string& text) {
  return ParseSearchNumber(text).value_or(Currency());
}

bool TOpenCtrController::Open(const std::string& amountText, const std::string& note) {
  if (FOpenInProgress || FOpened) return false;
  FOpenInProgress = true;
  // Clears the flag on every way out, so an exception from OpenCounter does not block the next
  // press.
  struct TClear {
    bool& Flag;
    ~TClear() { Flag = false; }
  } clear{FOpenInProgress};
  FOpened = TdmCounter::OpenCounter(ParseAmount(amountText), TrimText(note));
  return FOpened;
}
