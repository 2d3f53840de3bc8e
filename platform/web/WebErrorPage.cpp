/*
 * Builds a small, complete HTML page around a message it escapes.
 */
#include "WebErrorPage.h"

#include "WebEscape.h"

std::string ExceptionPage(std::string_view message) {
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Error</title></head><body><h1>Error</h1><p>" +
         HtmlText(message) + "</p></body></html>";
}
