#pragma once

#include <Currency.h>

#include <string>

// The open-counter dialog's logic: what the amount box accepts, and opening the counter once
// however often the button is pressed. UI thread only.
class TOpenCtrController {
public:
  // Whether typing `key` into the amount box holding `text` is accepted: the digits, "." and
  // backspace ('\b'), and "." only while the text holds none.
  static bool AcceptsAmountKey(const std::string& text, char key);
  // The typed float: 0 when the text is not an amount.
  static Currency ParseAmount(const std::string& text);

  // Writes the counter (TdmCounter::OpenCounter) with the amount and the trimmed note; true when it
  // was opened. False at once while an opening runs or after one succeeded, so a second press
  // queued behind the first opens nothing. Database errors propagate, and the next press may try
  // again.
  bool Open(const std::string& amountText, const std::string& note);

private:
  bool FOpenInProgress = false;
  bool FOpened = false;
};
