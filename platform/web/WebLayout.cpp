/*
 * Lays out pages by filling control markup into template text. The two managers differ only in
 * their source, a file read anew at each render or lines held in memory; both pass the text to
 * ExpandTemplateTags, which goes through it once from left to right and does not scan inserted
 * markup for further tags. The template folder is shared by the whole process and guarded by
 * FolderLock.
 */
#include "WebLayout.h"

#include "WebControl.h"
#include "WebPaths.h"

#include <AsciiText.h>

#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>

namespace {

std::mutex FolderLock;
std::filesystem::path Folder;

bool IsTagChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '.';
}

}  // namespace

std::string ExpandTemplateTags(const std::string& text, const std::vector<TIWCustomControl*>& controls,
                               const std::function<std::string(const std::string&)>& renderControl,
                               const TIWUnknownTagEvent& onUnknownTag) {
  std::string out;
  std::size_t pos = 0;
  while (true) {
    const std::size_t open = text.find("{%", pos);
    if (open == std::string::npos) break;
    std::size_t end = open + 2;
    while (end < text.size() && IsTagChar(text[end])) ++end;
    // With no name or no closing "%}", just the two opening characters are copied and the search
    // resumes behind them, so "{%{%A%}" still finds the tag A.
    if (end == open + 2 || text.compare(end, 2, "%}") != 0) {
      out.append(text, pos, open + 2 - pos);
      pos = open + 2;
      continue;
    }
    out.append(text, pos, open - pos);
    // For "{%Ab%}" at position 0, end is 4: the name is the 2 characters from position 2, and the
    // scan goes on at 6.
    const std::string tag = text.substr(open + 2, end - open - 2);
    const TIWCustomControl* control = nullptr;
    // The loop does not stop at a match, so among names differing only in letter case the last one
    // wins.
    for (const TIWCustomControl* c : controls)
      if (SameTextAscii(c->HTMLName(), tag)) control = c;
    if (control)
      out += renderControl(control->HTMLName());
    else if (onUnknownTag)
      out += onUnknownTag(tag);
    pos = end + 2;
  }
  out.append(text, pos, std::string::npos);
  return out;
}

void TIWTemplateProcessorHTML::SetTemplateFolder(std::filesystem::path folder) {
  std::lock_guard lock(FolderLock);
  Folder = std::move(folder);
}

std::filesystem::path TIWTemplateProcessorHTML::TemplateFolder() {
  std::lock_guard lock(FolderLock);
  // The copy is made while the lock is held, so callers can use it without locking.
  return Folder;
}

std::string TIWTemplateProcessorHTML::Render(const std::function<std::string(const std::string&)>& renderControl,
                                             const std::vector<TIWCustomControl*>& controls) {
  // Checked before the path is joined, because operator/ drops the folder when the right side is
  // absolute.
  if (!IsPlainResourceName(Template)) throw std::runtime_error("Invalid template name: " + Template);
  // Binary mode keeps the file's line ends as they are.
  std::ifstream in(TemplateFolder() / Template, std::ios::binary);
  if (!in) throw std::runtime_error("Template not found: " + Template);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return ExpandTemplateTags(text, controls, renderControl, OnUnknownTag);
}

std::string TIWLayoutMgrHTML::Render(const std::function<std::string(const std::string&)>& renderControl,
                                     const std::vector<TIWCustomControl*>& controls) {
  std::string text;
  for (std::size_t i = 0; i < HTML.size(); ++i) {
    if (i > 0) text += '\n';
    text += HTML[i];
  }
  return ExpandTemplateTags(text, controls, renderControl, OnUnknownTag);
}
