#pragma once

#include <string>
#include <vector>

// The dark modules of an encoded barcode in the symbol's own units, quiet zones included.
struct TBarcodeShape {
  struct TBar {
    double X, Y, Width, Height;
  };
  double Width = 0, Height = 0;
  std::vector<TBar> Bars;
};

// Encodes data as "QR", "EAN13" (12 digits, or 13 with a right check digit), "Code128" or "Code39",
// without human-readable text. Throws EReportError with the encoder's reason.
TBarcodeShape EncodeBarcode(const std::string& type, const std::string& data);
