#pragma once

#include "WebForm.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Answers a template tag that names no control; its result is written as it stands.
using TIWUnknownTagEvent = std::function<std::string(const std::string& tagName)>;

// Replaces every tag "{%NAME%}" (letters, digits, "_", "-", ".") in `text`: by the markup of the
// control of that HTML name (letter case ignored), else by what `onUnknownTag` answers, else by
// nothing. Other text, and braces that make no tag, stay as they are.
std::string ExpandTemplateTags(const std::string& text, const std::vector<TIWCustomControl*>& controls,
                               const std::function<std::string(const std::string&)>& renderControl,
                               const TIWUnknownTagEvent& onUnknownTag);

// Lays a page or region out by an HTML template file from the host's template folder.
class TIWTemplateProcessorHTML : public ILayoutManager {
public:
  // The folder template files are read from; set by the host at start-up.
  static void SetTemplateFolder(std::filesystem::path folder);
  static std::filesystem::path TemplateFolder();

  // File name of the template, relative to the template folder.
  std::string Template;
  TIWUnknownTagEvent OnUnknownTag;

  // Throws std::runtime_error when the template is not a plain relative name or cannot be read.
  std::string Render(const std::function<std::string(const std::string& htmlName)>& renderControl,
                     const std::vector<TIWCustomControl*>& controls) override;
};

// Lays a page or region out by HTML the program sets (lines joined with "\n").
class TIWLayoutMgrHTML : public ILayoutManager {
public:
  std::vector<std::string> HTML;
  TIWUnknownTagEvent OnUnknownTag;

  std::string Render(const std::function<std::string(const std::string& htmlName)>& renderControl,
                     const std::vector<TIWCustomControl*>& controls) override;
};
