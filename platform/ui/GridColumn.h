#pragma once

#include <MemDataSet.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// What a grid hook is told about one cell's row.
struct TGridCell {
  TRecord Record;    // the dataset row
  int RecNo = 0;     // its 1-based position in the dataset's visible order
  int ViewRow = -1;  // its 0-based position in the grid (after the filter row and sorting); -1 hidden
};

// Colours as 0xRRGGBB; an empty member keeps the grid's own look.
struct TGridCellStyle {
  std::optional<std::uint32_t> Background;
  std::optional<std::uint32_t> TextColor;
  std::optional<bool> Bold;
  std::optional<double> PointSize;
};

enum class TGridColumnKind {
  Text,
  Image,       // a picture: a blob field's bytes, or the image resource the Image hook names
  CheckBox,    // a Boolean field ticked in place
  ButtonEdit,  // a text cell with buttons that call ButtonClick
};

enum class TGridAlign { Auto, Left, Center, Right };  // Auto: numbers right, the rest left

enum class TGridSummary {
  None,           // FooterText only
  Count,          // rows shown
  Sum,            // sum of the column's values over the rows shown
  SelectedCount,  // rows selected
};

struct TGridButton {
  std::string Caption;
  bool LeftAligned = false;  // drawn at the cell's left edge instead of its right
};

// One column of a data grid. Name identifies it in the stored layout and must be unique in its
// grid; FieldName binds it to a dataset field (matched ignoring ASCII case). An unbound column
// (no FieldName) shows what its Value or DisplayText hook gives. Every member has an initialiser,
// so that a window describes a column with designated initialisers naming only what it needs.
struct TGridColumn {
  std::string Name{};
  std::string FieldName{};
  std::string Caption{};
  int Width = 100;
  std::string DisplayFormat{};  // number or date mask (GridFormat.h); empty: the field's own format
  TGridAlign Align = TGridAlign::Auto;
  bool Visible = true;
  bool ReadOnly = false;  // editing also needs the grid's Editing option and a bound, writable field
  bool Filterable = true;
  TGridColumnKind Kind = TGridColumnKind::Text;
  std::vector<TGridButton> Buttons{};  // ButtonEdit: index = position in this list

  TGridSummary Footer = TGridSummary::None;
  std::string FooterFormat{};  // number mask of the footer value; empty: DisplayFormat
  std::string FooterText{};    // text of a footer without a summary ("TOTAL COLLECTED")

  // A computed value for an unbound column (also sorted, filtered and summed).
  std::function<TFieldValue(const TGridCell&)> Value{};
  // The text to show instead of `text` (the value under the display format).
  std::function<std::string(const TGridCell&, const std::string& text)> DisplayText{};
  // Image columns: the picture resource for the cell, "" for none.
  std::function<std::string(const TGridCell&)> Image{};
  // An edited value before it is stored: may change `value` (a check box's reads "True" or
  // "False"); false refuses it, and a non-empty `error` is shown to the user. The row keeps its
  // old value.
  std::function<bool(const TGridCell&, std::string& value, std::string& error)> Validate{};
  // A button of a ButtonEdit cell was pressed (index into Buttons).
  std::function<void(const TGridCell&, int buttonIndex)> ButtonClick{};
};

// Whether the filter row offers a box for the column: pictures and check boxes have no text.
inline bool HasFilterBox(const TGridColumn& column) {
  return column.Filterable && column.Kind != TGridColumnKind::Image && column.Kind != TGridColumnKind::CheckBox;
}
