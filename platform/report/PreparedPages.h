#pragma once

#include "ReportTemplate.h"

#include <string>
#include <vector>

// One object on a prepared page: plain data, positions in mm from the paper's top-left corner.
struct TPreparedObject {
  std::string Kind;       // "Band", "Text", "Line", "Frame", "Picture", "Barcode", "Barcode2D"
  std::string Name;
  std::string Band;       // the band the object was printed on; empty for bands
  double Left = 0, Top = 0, Width = 0, Height = 0;
  std::string Text;       // Text: the final lines, joined by "\n"
  std::string BarcodeType;
  std::string BarcodeData;  // empty: nothing drawn, the place kept
  std::string DataField;    // "Dataset.Field" of barcodes and texts bound to one
  // Drawing details, not part of the dump.
  std::string FontName;
  double FontSize = 0;
  bool Bold = false;
  TTextAlign Align = TTextAlign::Left;
  double LineWidth = 0;
  std::string Picture;
};

struct TPreparedPage {
  double Width = 0, Height = 0;  // mm
  std::vector<TPreparedObject> Objects;
};

// The pages a report run produced, in order.
struct TPreparedPages {
  std::vector<TPreparedPage> Pages;

  // Pages and objects as indented JSON, sizes rounded to 0.01 mm: what golden files compare.
  std::string ToJson() const;
};
