#pragma once

#include <WebForm.h>

#include <string>
#include <vector>

// Names the client files (scripts, style sheets) a page class needs, as paths below the versioned
// web root. A page class lists its attributes by implementing ILibAttributed.
class LibAttribute {
public:
  virtual ~LibAttribute() = default;
  virtual std::vector<std::string> Value() const { return {}; }
};

// The one instance of an attribute class, for a page's attribute list.
template <class T>
const LibAttribute& Lib() {
  static const T attribute;
  return attribute;
}

using TLibAttributes = std::vector<const LibAttribute*>;

// Implemented by page classes that carry attributes, in the order their files are included.
class ILibAttributed {
public:
  virtual ~ILibAttributed() = default;
  virtual TLibAttributes LibAttributes() const = 0;
};

#define KASSORA_LIB_ATTRIBUTE(Name, ...)                                             \
  class Name : public LibAttribute {                                                 \
  public:                                                                            \
    std::vector<std::string> Value() const override { return {__VA_ARGS__}; }       \
  };

KASSORA_LIB_ATTRIBUTE(Lib_jQuery, "js/jquery.min.js")
KASSORA_LIB_ATTRIBUTE(Lib_DataTables, "css/datatables.min.css", "js/datatables.min.js",
                      "css/responsive.datatables.min.css", "js/datatables.responsive.min.js",
                      "css/scroller.datatables.min.css", "js/datatables.scroller.min.js", "js/datatables.sum.js",
                      "css/select.datatables.min.css", "js/datatables.select.min.js", "css/buttons.dataTables.min.css",
                      "js/dataTables.buttons.min.js", "css/dataTables.dateTime.min.css", "js/dataTables.dateTime.min.js",
                      "css/rowGroup.dataTables.min.css", "js/dataTables.rowGroup.min.js")
KASSORA_LIB_ATTRIBUTE(Lib_Bootstrap, "js/bootstrap.bundle.min.js")
KASSORA_LIB_ATTRIBUTE(Lib_Unicons, "css/unicons.line.min.css")
KASSORA_LIB_ATTRIBUTE(Lib_FontAwesome, "css/fontawesome.all.min.css")
KASSORA_LIB_ATTRIBUTE(Lib_MaterialSymbols, "css/materialsymbols.outlined.css")
KASSORA_LIB_ATTRIBUTE(Lib_SweetAlert2, "css/sweetalert2.min.css", "js/sweetalert2.all.min.js")
KASSORA_LIB_ATTRIBUTE(Lib_ApexCharts, "css/apexcharts.min.css", "js/apexcharts.min.js")
KASSORA_LIB_ATTRIBUTE(Lib_Html5QRCode, "js/html5-qrcode.min.js")
KASSORA_LIB_ATTRIBUTE(Lib_App, "css/app.css")
KASSORA_LIB_ATTRIBUTE(Lib_EasyQRCode, "js/easy.qrcode.min.js")
KASSORA_LIB_ATTRIBUTE(Lib_NavBar, "js/navbar.js")

#undef KASSORA_LIB_ATTRIBUTE

// The separately licensed DataTables Editor ("css/editor.dataTables.min.css",
// "js/dataTables.editor.min.js", "js/editor.dataTables.min.js"): only those of its files that the
// installation's Editor folder holds, none without one (DataTable.Editor.Files.h).
class Lib_DataTablesEditor : public LibAttribute {
public:
  std::vector<std::string> Value() const override;
};

// Adds "<version>/<file>" to the page's content files for every file of every attribute, in
// order. Pages call it once they are made.
struct TIWAppLib {
  // The attributes of the page's own class (none when it does not implement ILibAttributed).
  explicit TIWAppLib(TIWAppForm& page);
  TIWAppLib(TIWAppForm& page, const TLibAttributes& attributes);
};
