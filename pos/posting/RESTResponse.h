#pragma once

// A snapshot of one HTTP answer with the handler that judges it, and its body read as a JSON
// record of type T (any type with a nlohmann from_json).

#include <HttpClient.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

struct TRESTResponseData {
  std::string Content;
  std::string ContentType;
  std::uint32_t ContentLength = 0;
  std::string ContentEncoding;
  std::string ErrorMessage;
  std::string FullRequestURI;
  THttpHeaders Headers;
  std::string JSONText;  // the body when it is JSON, else empty
  std::string Server;
  int StatusCode = 0;
  std::string StatusText;
  std::string RawBytes;

  static TRESTResponseData From(const THttpResponse& response, std::string requestUri);
  // The first header of that name, in any letter case as HTTP has it; empty when there is none.
  std::string GetHeaderValues(std::string_view name) const;
};

// Judges an answer: whether it is a success; with `raise` it may throw instead of saying no.
class IRESTResponseHandler {
public:
  virtual ~IRESTResponseHandler() = default;
  virtual bool Judge(const TRESTResponseData& response, bool raise) = 0;
};

class ERESTResponseError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Any 2xx status is a success; otherwise raises "<status> - <reason>".
class TDefaultRESTResponseHandler : public IRESTResponseHandler {
public:
  bool Judge(const TRESTResponseData& response, bool raise) override;
};

// A body that is neither a JSON object nor null cannot become a record.
class EInvalidCast : public std::runtime_error {
public:
  EInvalidCast() : std::runtime_error("Invalid class typecast") {}
};

template <class T>
class TRESTResponse : public TRESTResponseData {
public:
  void SetResponse(TRESTResponseData response, std::shared_ptr<IRESTResponseHandler> handler = nullptr) {
    static_cast<TRESTResponseData&>(*this) = std::move(response);
    FHandler = handler ? std::move(handler) : std::make_shared<TDefaultRESTResponseHandler>();
  }

  // The response itself when its handler takes it for a success; the handler's error otherwise.
  TRESTResponse Check() const {
    Handler().Judge(*this, true);
    return *this;
  }

  bool OK() const { return Handler().Judge(*this, false); }

  // The body as a T: null gives an empty T; invalid JSON raises the parser's error.
  T Obj() const {
    const nlohmann::json json = nlohmann::json::parse(RawBytes);
    if (json.is_null()) return T{};
    if (!json.is_object()) throw EInvalidCast();
    return json.get<T>();
  }

  std::string Text() const { return RawBytes; }

private:
  IRESTResponseHandler& Handler() const {
    // A response never set has nothing to judge it: a programming error, not an answer.
    if (!FHandler) throw std::logic_error("Assertion failure: the response has no handler");
    return *FHandler;
  }

  std::shared_ptr<IRESTResponseHandler> FHandler;
};
