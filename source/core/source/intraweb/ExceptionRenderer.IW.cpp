/*
 * Chooses by exception type between a redirect page and the general error page. The redirect
 * combines the site origin, which all requests share under a mutex, with the base path of the
 * application.
 */
#include "ExceptionRenderer.IW.h"

#include "Common.IW.h"

#include <WebErrorPage.h>
#include <WebEscape.h>

#include <mutex>

namespace {
std::mutex OriginLock;
std::string Origin;

std::string RedirectTarget() {
  // Trailing slashes are cut so the join gives no double slash. With neither origin nor base path
  // the result is "/".
  std::string origin = TIWExceptionRendererEx::SiteOrigin();
  while (!origin.empty() && origin.back() == '/') origin.pop_back();
  const std::string base = BasePathWithoutTrailingSlash ? BasePathWithoutTrailingSlash() : std::string();
  return origin.empty() ? base + "/" : origin + base + "/";
}
}  // namespace

std::string TIWExceptionRendererEx::RenderHTML(const std::exception& AException, const TWebRequest& ARequest) {
  if (!dynamic_cast<const EInvalidSession*>(&AException)) return ExceptionPage(AException.what());
  return "<!DOCTYPE html><html><head><script type=\"text/javascript\">setTimeout(() => { window.location=" +
         ScriptString(RedirectTarget()) + "; }, 1)</script></head><body></body></html>";
}

void TIWExceptionRendererEx::SetSiteOrigin(const std::string& origin) {
  std::lock_guard lock(OriginLock);
  Origin = origin;
}

std::string TIWExceptionRendererEx::SiteOrigin() {
  // The copy is made under the lock, so callers work on their own string.
  std::lock_guard lock(OriginLock);
  return Origin;
}
