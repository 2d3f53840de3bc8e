#pragma once

#include <functional>
#include <string>

// What the pairing dialog asks of the outside besides message boxes.
struct TSyncMetadataDialogServices {
  // The package chosen in the "Select ZIP file" dialog; "" when cancelled.
  std::function<std::string()> ChooseZipFile;
};

// "Sync Metadata": pair by PIN, or "Try Other" to pick a package file instead.
class TSyncMetadataController {
public:
  explicit TSyncMetadataController(TSyncMetadataDialogServices services = {}) : FServices(std::move(services)) {}

  // "OK": true (close with OK) when the trimmed PIN is not empty; else "PIN is empty" and false.
  bool Confirm(const std::string& pinText);
  // "Try Other": true (close with OK) when a file was chosen; the PIN is then forgotten.
  bool TryOther();

  // After OK: the PIN when there is one, else the chosen file.
  std::string Answer() const { return FPIN.empty() ? FZipFile : FPIN; }

private:
  TSyncMetadataDialogServices FServices;
  std::string FPIN;
  std::string FZipFile;
};
