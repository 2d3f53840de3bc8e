#pragma once

#include <WebContent.h>

#include <exception>
#include <string>

// The error page of the web application. An expired or unknown session gets a page that sends the
// browser back to the start of the site at once; every other error gets the web layer's page.
//
// The target of that redirect is the configured site origin ("https://pos.example.com"), or the
// base path of the application when none is configured. The request's Host header never chooses
// it: a forged Host would otherwise send the user to another site.
class TIWExceptionRendererEx {
public:
  static std::string RenderHTML(const std::exception& AException, const TWebRequest& ARequest);

  // Set by the host at start-up; empty text means "the base path".
  static void SetSiteOrigin(const std::string& origin);
  static std::string SiteOrigin();
};
