#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The name=value pairs of a callback, in the order the browser sent them; names may repeat.
class TIWParams {
public:
  using TPair = std::pair<std::string, std::string>;

  TIWParams() = default;
  TIWParams(std::initializer_list<TPair> pairs) : FPairs(pairs) {}

  // Decodes an application/x-www-form-urlencoded body ("a=1&b=x%20y"); "+" is a blank.
  static TIWParams FromFormBody(std::string_view body);

  void Add(std::string name, std::string value) { FPairs.emplace_back(std::move(name), std::move(value)); }
  bool Has(std::string_view name) const;
  // The first value of the name, or empty text.
  std::string Value(std::string_view name) const;
  const std::vector<TPair>& Pairs() const { return FPairs; }

private:
  std::vector<TPair> FPairs;
};
