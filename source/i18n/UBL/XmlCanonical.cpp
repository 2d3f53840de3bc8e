#include "XmlCanonical.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <tuple>
#include <vector>

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

struct TAttribute {
  std::string Name, Value;
  char Quote;
};

class TCanonicaliser {
public:
  explicit TCanonicaliser(std::string text) : S(std::move(text)) {}

  std::string Run() {
    while (I < S.size()) {
      if (S[I] != '<') {
        Out += S[I++];
        continue;
      }
      // Drops white space that precedes the first markup kept. Once something else has been
      // written the test fails, so spaces between top-level elements stay.
      if (Scopes.empty() && Out.find_first_not_of(" \t\n") == std::string::npos) Out.clear();
      // The character after "<?xml" must end the name, otherwise "<?xml-stylesheet" would be
      // dropped as a declaration instead of being copied below.
      if (Starts("<?xml") && I + 5 < S.size() && (IsSpace(S[I + 5]) || S[I + 5] == '?')) {
        SkipPast("?>");
        SkipSpace();
      } else if (Starts("<!--")) {
        CopyPast("-->");
      } else if (Starts("<![CDATA[")) {
        size_t end = Find("]]>");
        // The text starts 9 characters on, after "<![CDATA[". A section holding a<b comes out as
        // a&lt;b.
        for (size_t k = I + 9; k < end; ++k) Out += Escape(S[k]);
        I = end + 3;
      } else if (Starts("<!DOCTYPE")) {
        SkipDoctype();
        SkipSpace();
      } else if (Starts("<?")) {
        CopyPast("?>");
      } else {
        Tag();
      }
    }
    if (Scopes.empty()) {
      // White space after the last top-level element is outside the document.
      size_t end = Out.find_last_not_of(" \t\n");
      Out.erase(end == std::string::npos ? 0 : end + 1);
    }
    return Out;
  }

private:
  bool Starts(std::string_view p) const { return S.compare(I, p.size(), p) == 0; }
  size_t Find(std::string_view p) const {
    // Searches from the read position and throws when nothing is found, so callers can compute
    // with the result unchecked.
    size_t at = S.find(p, I);
    if (at == std::string::npos) Fail();
    return at;
  }
  void SkipPast(std::string_view p) { I = Find(p) + p.size(); }
  void CopyPast(std::string_view p) {
    size_t end = Find(p) + p.size();
    Out.append(S, I, end - I);
    I = end;
  }
  void SkipSpace() {
    while (I < S.size() && IsSpace(S[I])) ++I;
  }
  void SkipDoctype() {
    // A ">" inside the bracketed internal subset ends a declaration there, not the DOCTYPE, so
    // only one at depth 0 counts.
    int depth = 0;
    for (; I < S.size(); ++I) {
      if (S[I] == '[') ++depth;
      else if (S[I] == ']') --depth;
      else if (S[I] == '>' && depth == 0) {
        ++I;
        return;
      }
    }
    Fail();
  }
  [[noreturn]] void Fail() const {
    throw std::invalid_argument("Malformed XML near offset " + std::to_string(I) + ".");
  }
  static std::string Escape(char c) {
    switch (c) {
      case '&': return "&amp;";
      case '<': return "&lt;";
      case '>': return "&gt;";
      default: return std::string(1, c);
    }
  }
  std::string Name() {
    size_t start = I;
    while (I < S.size() && !IsSpace(S[I]) && S[I] != '/' && S[I] != '>' && S[I] != '=') ++I;
    if (I == start) Fail();
    return S.substr(start, I - start);
  }
  char Next() {
    if (I >= S.size()) Fail();
    return S[I];
  }

  void Tag() {
    ++I;
    SkipSpace();
    if (Next() == '/') {
      ++I;
      SkipSpace();
      std::string name = Name();
      SkipSpace();
      if (Next() != '>') Fail();
      ++I;
      Out += "</" + name + ">";
      if (!Scopes.empty()) Scopes.pop_back();
      return;
    }
    std::string name = Name();
    std::vector<TAttribute> attrs;
    bool empty = false;
    for (;;) {
      SkipSpace();
      char c = Next();
      if (c == '>') {
        ++I;
        break;
      }
      if (c == '/') {
        ++I;
        SkipSpace();
        if (Next() != '>') Fail();
        ++I;
        empty = true;
        break;
      }
      TAttribute a;
      a.Name = Name();
      SkipSpace();
      if (Next() != '=') Fail();
      ++I;
      SkipSpace();
      a.Quote = Next();
      if (a.Quote != '"' && a.Quote != '\'') Fail();
      // Steps past the opening quote first, or the search would find that one. Up to the matching
      // quote everything is value, including ">" and the other kind of quote.
      size_t end = S.find(a.Quote, ++I);
      if (end == std::string::npos) Fail();
      a.Value = S.substr(I, end - I);
      I = end + 1;
      attrs.push_back(std::move(a));
    }

    // Starts from the parent's declarations and adds the tag's own before sorting, because an
    // attribute may stand ahead of the declaration of its prefix.
    std::map<std::string, std::string> scope = Scopes.empty() ? std::map<std::string, std::string>{} : Scopes.back();
    for (const auto& a : attrs) {
      if (a.Name == "xmlns") scope[""] = a.Value;
      else if (a.Name.rfind("xmlns:", 0) == 0) scope[a.Name.substr(6)] = a.Value;
    }
    std::stable_sort(attrs.begin(), attrs.end(), [&](const TAttribute& x, const TAttribute& y) {
      return SortKey(x, scope) < SortKey(y, scope);
    });

    Out += "<" + name;
    for (const auto& a : attrs) {
      std::string value = a.Value;
      // Moving on by 6, the length of &quot;, resumes the search after the replacement.
      if (a.Quote == '\'')
        for (size_t p = 0; (p = value.find('"', p)) != std::string::npos; p += 6) value.replace(p, 1, "&quot;");
      Out += " " + a.Name + "=\"" + value + "\"";
    }
    Out += ">";
    // An empty element is closed on the spot, so it must not open a scope that no end tag would
    // remove.
    if (empty) Out += "</" + name + ">";
    else Scopes.push_back(std::move(scope));
  }

  // Group, then the keys within the group.
  static std::tuple<int, std::string, std::string> SortKey(const TAttribute& a,
                                                          const std::map<std::string, std::string>& scope) {
    if (a.Name == "xmlns") return {0, "", ""};
    if (a.Name.rfind("xmlns:", 0) == 0) return {1, a.Name.substr(6), ""};
    size_t colon = a.Name.find(':');
    if (colon == std::string::npos) return {2, a.Name, ""};
    std::string prefix = a.Name.substr(0, colon);
    auto uri = scope.find(prefix);
    // Prefixes count only through their URIs: with b bound to "urn:1" and a to "urn:2", b:z comes
    // before a:y. A prefix with no declaration in scope sorts by its own text.
    return {3, uri != scope.end() ? uri->second : prefix, a.Name.substr(colon + 1)};
  }

  std::string S, Out;
  size_t I = 0;
  // Innermost last. Each map is complete, inherited declarations included, with the default
  // namespace under the empty key.
  std::vector<std::map<std::string, std::string>> Scopes;
};

std::string NormaliseLineEnds(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  // A CR is dropped only when an LF follows; a lone CR stays.
  for (size_t i = 0; i < in.size(); ++i)
    if (!(in[i] == '\r' && i + 1 < in.size() && in[i + 1] == '\n')) out += in[i];
  return out;
}

}  // namespace

std::string XML_C14N(std::string_view xml) { return TCanonicaliser(NormaliseLineEnds(xml)).Run(); }
