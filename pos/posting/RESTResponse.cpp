/*
 * Copies an HTTP answer into a record of its own, finds headers in that copy and judges success by
 * the status code alone.
 */
#include "RESTResponse.h"

#include <AsciiText.h>

TRESTResponseData TRESTResponseData::From(const THttpResponse& response, std::string requestUri) {
  TRESTResponseData data;
  data.Content = response.Body;
  data.ContentType = response.Header("Content-Type");
  // Counted from the body as received, not taken from the Content-Length header.
  data.ContentLength = std::uint32_t(response.Body.size());
  data.ContentEncoding = response.Header("Content-Encoding");
  data.ErrorMessage = response.Error;
  data.FullRequestURI = std::move(requestUri);
  data.Headers = response.Headers;
  // A substring test, so "application/json; charset=utf-8" and "application/problem+json" both
  // fill JSONText.
  if (data.ContentType.find("json") != std::string::npos) data.JSONText = response.Body;
  data.Server = response.Header("Server");
  data.StatusCode = int(response.Status);
  data.StatusText = response.StatusText;
  data.RawBytes = response.Body;
  return data;
}

std::string TRESTResponseData::GetHeaderValues(std::string_view name) const {
  for (const auto& [key, value] : Headers)
    if (SameTextAscii(key, name)) return value;
  return {};
}

bool TDefaultRESTResponseHandler::Judge(const TRESTResponseData& response, bool raise) {
  // A 204 without a body passes, while a 304 does not.
  const bool success = response.StatusCode >= 200 && response.StatusCode < 300;
  if (!success && raise) throw ERESTResponseError(std::to_string(response.StatusCode) + " - " + response.StatusText);
  return success;
}
