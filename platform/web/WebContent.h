#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

// The request methods the web layer knows, in this order; the ordinals are part of the interface.
enum class THttpMethod : std::uint8_t { Get, Post, Put, Head, Delete, Options, Patch, None };

// Case-insensitive (ASCII) ordering for header names and path keys.
struct TCaseInsensitiveLess {
  bool operator()(const std::string& a, const std::string& b) const;
};

// A file sent in a multipart form.
struct TUploadedFile {
  std::string FieldName;
  std::string FileName;  // as the client named it: never a path to write to
  std::string ContentType;
  std::string Bytes;
};

// One request as a content handler sees it. Header names compare without regard to letter case;
// query and form parameters may repeat.
struct TWebRequest {
  THttpMethod Method = THttpMethod::Get;
  std::string Path;  // the decoded path, beginning with "/"
  std::map<std::string, std::string, TCaseInsensitiveLess> Headers;
  std::multimap<std::string, std::string> Params;
  std::string Body;
  std::vector<TUploadedFile> Files;
  bool IsHttps = false;

  // The header's value, or empty text when the request has none.
  std::string Header(const std::string& name) const;
  // The first value of the parameter, or empty text.
  std::string Param(const std::string& name) const;
  bool HasParam(const std::string& name) const { return Params.count(name) > 0; }
};

// The reply a content handler fills.
struct TWebReply {
  int Status = 200;
  std::map<std::string, std::string, TCaseInsensitiveLess> Headers;
  std::string ContentType;
  std::string Body;
};

// Base of the objects that answer non-page requests (resources, exports, downloads), each
// registered under a path. A handler may be called from several request threads at once, so it
// keeps no per-request state in its members.
class TContentBase {
public:
  virtual ~TContentBase() = default;
  // Answers the request. Failures that carry an HTTP status are thrown as such (see the web
  // core's content errors); anything else becomes a 500 reply.
  virtual void Execute(const TWebRequest& request, TWebReply& reply) = 0;
};

// The web session a request names has expired or never existed.
class EInvalidSession : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};
