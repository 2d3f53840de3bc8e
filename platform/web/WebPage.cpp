/*
 * Builds the page as one string, from the head to the end of the body. Two meta elements give the
 * browser script its URL prefix and token, and that script is loaded in the head so that inline
 * script in the body can already call it. The body is rendered before the scripts are collected,
 * so what rendering adds to them is still part of this page.
 */
#include "WebPage.h"

#include "WebEscape.h"

namespace {

bool EndsWith(const std::string& text, const char* suffix) {
  const std::string s(suffix);
  // Without the size check a shorter text would make the subtraction wrap and compare throw.
  return text.size() >= s.size() && text.compare(text.size() - s.size(), s.size(), s) == 0;
}

}  // namespace

std::string RenderPage(TIWAppForm& form, TIWApplication& application) {
  const std::string base = application.BasePath();
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta name=\"kassora-base\" content=\"" + HtmlAttribute(base) + "\">\n"
      "<meta name=\"kassora-token\" content=\"" + HtmlAttribute(application.Token()) + "\">\n"
      "<title>" + HtmlText(form.Title) + "</title>\n";
  for (const std::string& file : form.ContentFiles) {
    const std::string url = HtmlAttribute(base + "/" + file);
    if (EndsWith(file, ".css"))
      html += "<link rel=\"stylesheet\" href=\"" + url + "\">\n";
    else
      html += "<script src=\"" + url + "\"></script>\n";
  }
  html += "<script src=\"" + HtmlAttribute(base + "/$/kassora.js") + "\"></script>\n</head>\n<body>\n";
  html += form.RenderBody();
  for (const std::string& script : form.BodyScripts()) html += "\n<script>" + script + "</script>";
  std::string pending;
  for (const std::string& script : application.TakePendingScripts()) pending += script + "\n";
  if (!pending.empty()) html += "\n<script>\n" + pending + "</script>";
  html += "\n</body>\n</html>\n";
  return html;
}
