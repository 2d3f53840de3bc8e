#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct _xmlNode;
struct _xmlDoc;
using XmlNode = _xmlNode;

// An owned XML document tree (libxml2) and the few DOM operations the binding layer needs.
// Outside XML is parsed without loading any DTD, without network access, and within caps on size
// and nesting depth; a document that declares entities is refused.
class EXMLDOMException : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class TXMLDocument;
using IXMLDocument = std::shared_ptr<TXMLDocument>;

class TXMLDocument {
public:
  static constexpr std::size_t MaxSize = 64u << 20;  // bytes of XML text accepted
  static constexpr int MaxDepth = 256;                // element nesting accepted

  // An empty document (no document element).
  static IXMLDocument Create();
  // Throws EXMLDOMException naming the file when it cannot be read or parsed, is too large or too
  // deep, or declares entities.
  static IXMLDocument LoadFromFile(const std::string& fileName);
  static IXMLDocument LoadFromString(std::string_view xml);

  TXMLDocument(const TXMLDocument&) = delete;
  TXMLDocument& operator=(const TXMLDocument&) = delete;
  ~TXMLDocument();

  _xmlDoc* Handle() const { return FDoc; }
  // Nothing when the document is empty.
  XmlNode* DocumentElement() const;
  // UTF-8 text with an XML declaration; the tree's own white space as it stands, nothing indented.
  std::string SaveToString() const;
  void SaveToFile(const std::string& fileName) const;
  // Takes a node out of the tree but keeps it alive (with its namespace declarations) until the
  // document goes, so views of it stay valid and it can be put back.
  void Detach(XmlNode* node);

private:
  explicit TXMLDocument(_xmlDoc* doc) : FDoc(doc) {}
  static IXMLDocument Parse(std::string_view xml, const std::string& what);
  _xmlDoc* FDoc;
  XmlNode* FDetached = nullptr;  // holder of detached nodes, outside the tree
};

namespace XmlDom {
// The node's name as written: "cbc:ID", "Invoice"; libxml2's names for others ("text", "comment").
std::string NodeName(const XmlNode* node);
std::string LocalName(const XmlNode* node);
std::string Prefix(const XmlNode* node);
std::string NameSpaceURI(const XmlNode* node);
bool IsElement(const XmlNode* node);
std::vector<XmlNode*> Children(const XmlNode* node);
// Prefixes that `element` itself declares for `uri`, sorted ("" for the default namespace).
std::vector<std::string> DeclaredPrefixes(const XmlNode* element, const std::string& uri);
// The prefix bound to `uri` in scope of `element`; false when none.
bool PrefixInScope(XmlNode* element, const std::string& uri, std::string& prefix);
// Appends a namespace declaration unless the URI is already bound in scope.
void RegisterNameSpace(XmlNode* element, const std::string& prefix, const std::string& uri);
// New element named by the prefix bound to `uri` in scope of `parent` (the child-name rule),
// appended as last child or inserted before `before`. Throws EXMLDOMException when `uri` is unbound.
XmlNode* NewChildElement(XmlNode* parent, const std::string& uri, const std::string& localName, XmlNode* before = nullptr);
// New element named "prefix:name" (bare name for an empty prefix) in the namespace the prefix has
// in scope of `parent`.
XmlNode* NewPrefixedElement(XmlNode* parent, const std::string& prefix, const std::string& localName, XmlNode* before = nullptr);
std::string NodePath(const XmlNode* node);
}  // namespace XmlDom
