/*
 * Serves the client libraries of the pages out of an npm package folder, under the names the pages
 * use. A fixed table pairs each web name with a package path, and the loader turns a requested
 * name into a file by a linear search through it. Names of the DataTables Editor are sorted out
 * before the search, and names outside both go to the caller's fallback.
 */
#include "ClientLibraries.IW.h"

#include "DataTable.Editor.Files.h"

const std::vector<std::pair<std::string, std::string>>& ClientLibraryFiles() {
  // Built once on first use and then shared by reference. Style sheets load fonts by relative
  // address, so the font entries must keep their place beside them: a sheet in "css/" asking for
  // "../webfonts/" arrives at "webfonts/".
  static const std::vector<std::pair<std::string, std::string>> files = {
      {"js/jquery.min.js", "jquery/dist/jquery.min.js"},
      {"css/datatables.min.css", "datatables.net-dt/css/dataTables.dataTables.min.css"},
      {"js/datatables.min.js", "datatables.net/js/dataTables.min.js"},
      {"css/responsive.datatables.min.css", "datatables.net-responsive-dt/css/responsive.dataTables.min.css"},
      {"js/datatables.responsive.min.js", "datatables.net-responsive/js/dataTables.responsive.min.js"},
      {"css/scroller.datatables.min.css", "datatables.net-scroller-dt/css/scroller.dataTables.min.css"},
      {"js/datatables.scroller.min.js", "datatables.net-scroller/js/dataTables.scroller.min.js"},
      {"js/datatables.sum.js", "datatables.net-plugins/api/sum().min.js"},
      {"css/select.datatables.min.css", "datatables.net-select-dt/css/select.dataTables.min.css"},
      {"js/datatables.select.min.js", "datatables.net-select/js/dataTables.select.min.js"},
      {"css/buttons.dataTables.min.css", "datatables.net-buttons-dt/css/buttons.dataTables.min.css"},
      {"js/dataTables.buttons.min.js", "datatables.net-buttons/js/dataTables.buttons.min.js"},
      {"css/dataTables.dateTime.min.css", "datatables.net-datetime/dist/dataTables.dateTime.min.css"},
      {"js/dataTables.dateTime.min.js", "datatables.net-datetime/dist/dataTables.dateTime.min.js"},
      {"css/rowGroup.dataTables.min.css", "datatables.net-rowgroup-dt/css/rowGroup.dataTables.min.css"},
      {"js/dataTables.rowGroup.min.js", "datatables.net-rowgroup/js/dataTables.rowGroup.min.js"},
      {"js/bootstrap.bundle.min.js", "bootstrap/dist/js/bootstrap.bundle.min.js"},
      {"css/bootstrap.min.css", "bootstrap/dist/css/bootstrap.min.css"},
      {"css/unicons.line.min.css", "@iconscout/unicons/css/line.css"},
      {"fonts/line/", "@iconscout/unicons/fonts/line/"},
      {"css/fontawesome.all.min.css", "@fortawesome/fontawesome-free/css/all.min.css"},
      {"webfonts/", "@fortawesome/fontawesome-free/webfonts/"},
      {"css/materialsymbols.outlined.css", "material-symbols/outlined.css"},
      {"css/material-symbols-outlined.woff2", "material-symbols/material-symbols-outlined.woff2"},
      {"css/sweetalert2.min.css", "sweetalert2/dist/sweetalert2.min.css"},
      {"js/sweetalert2.all.min.js", "sweetalert2/dist/sweetalert2.all.min.js"},
      {"css/apexcharts.min.css", "apexcharts/dist/apexcharts.css"},
      {"js/apexcharts.min.js", "apexcharts/dist/apexcharts.min.js"},
      {"js/html5-qrcode.min.js", "html5-qrcode/html5-qrcode.min.js"},
      {"js/easy.qrcode.min.js", "easyqrcodejs/dist/easy.qrcode.min.js"},
  };
  return files;
}

TLoadResourceEvent ClientLibraryLoader(std::filesystem::path nodeModules, TLoadResourceEvent fallback) {
  // The loader owns the package loader and the fallback, so it can outlive this call.
  return [packages = FolderResourceLoader(std::move(nodeModules)),
          fallback = std::move(fallback)](const std::string& name) -> std::optional<std::string> {
    // An editor name is answered here for good: when its file is not found, neither the packages
    // nor the fallback are asked.
    if (DataTable::Editor::IsEditorFile(name)) return DataTable::Editor::LoadFile(name);
    for (const auto& [webName, packagePath] : ClientLibraryFiles()) {
      if (webName.back() == '/') {
        // The rest of the name is appended to the package folder: "webfonts/a.woff2" becomes
        // "@fortawesome/fontawesome-free/webfonts/a.woff2". The size test keeps the bare folder
        // name "webfonts/" from matching.
        if (name.size() > webName.size() && name.compare(0, webName.size(), webName) == 0)
          return packages(packagePath + name.substr(webName.size()));
      } else if (name == webName) {
        // The result is returned as it is, so a mapped file absent from the packages is not looked
        // for in the fallback.
        return packages(packagePath);
      }
    }
    return fallback ? fallback(name) : std::nullopt;
  };
}
