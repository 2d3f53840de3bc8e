#include "PreparedPages.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace {
double Mm(double value) {
  const double rounded = std::round(value * 100) / 100;
  return rounded == 0 ? 0 : rounded;  // no "-0"
}
}  // namespace

std::string TPreparedPages::ToJson() const {
  nlohmann::ordered_json pages = nlohmann::ordered_json::array();
  for (const TPreparedPage& page : Pages) {
    nlohmann::ordered_json objects = nlohmann::ordered_json::array();
    for (const TPreparedObject& object : page.Objects) {
      nlohmann::ordered_json item;
      item["kind"] = object.Kind;
      item["name"] = object.Name;
      if (!object.Band.empty()) item["band"] = object.Band;
      item["rect"] = {Mm(object.Left), Mm(object.Top), Mm(object.Width), Mm(object.Height)};
      if (object.Kind == "Text") item["text"] = object.Text;
      if (!object.BarcodeType.empty()) {
        item["barcodeType"] = object.BarcodeType;
        item["barcodeData"] = object.BarcodeData;
      }
      if (!object.DataField.empty()) item["dataField"] = object.DataField;
      objects.push_back(std::move(item));
    }
    nlohmann::ordered_json item;
    item["width"] = Mm(page.Width);
    item["height"] = Mm(page.Height);
    item["objects"] = std::move(objects);
    pages.push_back(std::move(item));
  }
  return pages.dump(1) + "\n";
}
