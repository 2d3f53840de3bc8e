#pragma once

#include <WebServer.h>

// Connects the web server to the web core: every session gets its page list, which
// CurrentFormController answers on the session's request thread; a session without a page opens
// the page AppFormID names; static files come from the resource cache and non-page requests from
// the content-handler registry; a handler's EContent becomes its status (401 with its
// WWW-Authenticate) and the JSON error body, anything else a 500; failed pages and expired
// sessions get TIWExceptionRendererEx's page. Sets the CurrentFormController hook.
void UseWebCore(TWebServerOptions& options);
