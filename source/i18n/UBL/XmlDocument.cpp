/*
 * Wraps libxml2 documents: creates, parses and saves them, and offers helpers for reading and
 * adding nodes. Both loaders check the size and meet in Parse, which turns a parser failure into
 * an exception and refuses entity declarations and deep nesting before a caller gets the document.
 * The document owns its tree and the nodes detached from it, so node pointers are borrowed and end
 * with it. NewChildElement needs its namespace in scope, which RegisterNameSpace can arrange
 * beforehand.
 */
#include "XmlDocument.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <libxml/parser.h>
#include <libxml/tree.h>

namespace {

const char* C(const xmlChar* s) { return reinterpret_cast<const char*>(s); }
// Borrows the string's buffer, so the result must not outlive the string.
const xmlChar* X(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }

// libxml2 must be initialised once before threads use it.
void InitOnce() {
  // The initialiser of a local static runs once, even when several threads arrive together.
  static const bool done = (xmlInitParser(), true);
  (void)done;
}

// Entity references stay nodes in the tree, but reading an element's text expands them: one
// declaration referenced many times turns a small file into gigabytes of text. UBL documents
// declare no entities, so a document that does is refused.
bool DeclaresEntities(const xmlDoc* doc) {
  for (const xmlDtd* dtd : {doc->intSubset, doc->extSubset})
    for (const xmlNode* n = dtd ? dtd->children : nullptr; n; n = n->next)
      if (n->type == XML_ENTITY_DECL) return true;
  return false;
}

int Depth(const xmlNode* node) {
  // A childless element counts as 1, so a root, its child and a grandchild give 3. The recursion
  // goes one call deeper per level.
  int deepest = 0;
  for (const xmlNode* c = node->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE) deepest = std::max(deepest, Depth(c));
  return deepest + 1;
}

}  // namespace

IXMLDocument TXMLDocument::Create() {
  InitOnce();
  // The new document has no root element yet, so DocumentElement returns null until one is added.
  xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
  if (!doc) throw std::bad_alloc();
  return IXMLDocument(new TXMLDocument(doc));
}

IXMLDocument TXMLDocument::LoadFromFile(const std::string& fileName) {
  // Opening a pipe would wait for a writer, and a directory or device has no size to check.
  std::error_code ec;
  // The forms taking an error code don't throw. A missing file passes this test and is reported by
  // the failed open below.
  if (std::filesystem::exists(fileName, ec) && !std::filesystem::is_regular_file(fileName, ec))
    throw EXMLDOMException("\"" + fileName + "\" is not an XML file.");
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw EXMLDOMException("Cannot open the XML file \"" + fileName + "\".");
  in.seekg(0, std::ios::end);
  auto size = static_cast<std::size_t>(in.tellg());
  if (size > MaxSize) throw EXMLDOMException("The XML file \"" + fileName + "\" is too large.");
  in.seekg(0);
  // Binary mode makes the measured size equal the bytes read; a file that has shrunk since then
  // fails the read.
  std::string text(size, '\0');
  if (!in.read(text.data(), std::streamsize(size)))
    throw EXMLDOMException("Cannot read the XML file \"" + fileName + "\".");
  return Parse(text, "\"" + fileName + "\"");
}

IXMLDocument TXMLDocument::LoadFromString(std::string_view xml) {
  // libxml2 takes the length as an int, so MaxSize must stay within that type's range.
  if (xml.size() > MaxSize) throw EXMLDOMException("The XML text is too large.");
  return Parse(xml, "text");
}

IXMLDocument TXMLDocument::Parse(std::string_view xml, const std::string& what) {
  InitOnce();
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (!ctxt) throw std::bad_alloc();
  // No XML_PARSE_NOENT, DTDLOAD or DTDATTR: entities stay references and no DTD is fetched.
  // Without XML_PARSE_HUGE libxml2 keeps its own limits on names, text and entity expansion.
  xmlDocPtr doc = xmlCtxtReadMemory(ctxt, xml.data(), int(xml.size()), nullptr, nullptr,
                                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  // Filled before the context is freed, because the error record belongs to the context. From then
  // on a non-empty message is the sign of failure.
  std::string message;
  if (!doc || !ctxt->wellFormed) {
    const xmlError* err = xmlCtxtGetLastError(ctxt);
    message = err && err->message ? err->message : "not well-formed";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    if (err) message += " (line " + std::to_string(err->line) + ")";
  }
  xmlFreeParserCtxt(ctxt);
  if (!message.empty()) {
    if (doc) xmlFreeDoc(doc);
    throw EXMLDOMException("Cannot parse the XML " + what + ": " + message + ".");
  }
  // Ownership passes to the result before the two checks, so the document is released when either
  // of them throws.
  IXMLDocument result(new TXMLDocument(doc));
  if (DeclaresEntities(doc)) throw EXMLDOMException("The XML " + what + " declares entities.");
  if (XmlNode* root = result->DocumentElement(); root && Depth(root) > MaxDepth)
    throw EXMLDOMException("The XML " + what + " is nested too deeply.");
  return result;
}

TXMLDocument::~TXMLDocument() {
  // The holder is not linked into the tree, so xmlFreeDoc would not reach it. It goes first
  // because its nodes may use names stored in the document's dictionary.
  if (FDetached) xmlFreeNode(FDetached);
  xmlFreeDoc(FDoc);
}

void TXMLDocument::Detach(XmlNode* node) {
  // Detached nodes are moved under a holder made on first use instead of being freed, so pointers
  // to them stay valid as long as the document lives.
  if (!FDetached) FDetached = xmlNewDocNode(FDoc, nullptr, BAD_CAST "detached", nullptr);
  xmlUnlinkNode(node);
  xmlAddChild(FDetached, node);
  // The node may use declarations of its former ancestors; give it its own.
  xmlReconciliateNs(FDoc, node);
}

XmlNode* TXMLDocument::DocumentElement() const { return xmlDocGetRootElement(FDoc); }

std::string TXMLDocument::SaveToString() const {
  xmlChar* buf = nullptr;
  int size = 0;
  xmlDocDumpMemoryEnc(FDoc, &buf, &size, "UTF-8");
  if (!buf) throw EXMLDOMException("Cannot write the XML document.");
  // The buffer was allocated by libxml2, so it is copied and then given back with xmlFree.
  std::string text(C(buf), std::size_t(size));
  xmlFree(buf);
  return text;
}

void TXMLDocument::SaveToFile(const std::string& fileName) const {
  // The text is complete before the file is opened, as opening empties it; a document that can't
  // be written out leaves the old file as it was.
  std::string text = SaveToString();
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  // The flush brings out errors of buffered data while they can still be reported; the stream's
  // destructor would swallow them.
  if (!out.write(text.data(), std::streamsize(text.size())) || !out.flush())
    throw EXMLDOMException("Cannot write the XML file \"" + fileName + "\".");
}

namespace XmlDom {

std::string NodeName(const XmlNode* node) {
  std::string name = node->name ? C(node->name) : "";
  if (node->type == XML_ELEMENT_NODE && node->ns && node->ns->prefix) return C(node->ns->prefix) + (":" + name);
  return name;
}

std::string LocalName(const XmlNode* node) { return node->name ? C(node->name) : ""; }

std::string Prefix(const XmlNode* node) {
  // The type is tested first because not every kind of libxml2 node has the ns field.
  return node->type == XML_ELEMENT_NODE && node->ns && node->ns->prefix ? C(node->ns->prefix) : "";
}

std::string NameSpaceURI(const XmlNode* node) {
  return node->type == XML_ELEMENT_NODE && node->ns && node->ns->href ? C(node->ns->href) : "";
}

bool IsElement(const XmlNode* node) { return node && node->type == XML_ELEMENT_NODE; }

std::vector<XmlNode*> Children(const XmlNode* node) {
  // A snapshot of the links, so a caller may move or detach nodes while going through the list.
  std::vector<XmlNode*> out;
  for (xmlNode* c = node->children; c; c = c->next) out.push_back(c);
  return out;
}

std::vector<std::string> DeclaredPrefixes(const XmlNode* element, const std::string& uri) {
  std::vector<std::string> out;
  if (!element) return out;
  // Looks only at declarations made on this element, not at inherited ones. The default namespace
  // is listed as an empty string, which sorts first.
  for (xmlNs* ns = element->nsDef; ns; ns = ns->next)
    if (ns->href && uri == C(ns->href)) out.push_back(ns->prefix ? C(ns->prefix) : "");
  std::sort(out.begin(), out.end());
  return out;
}

bool PrefixInScope(XmlNode* element, const std::string& uri, std::string& prefix) {
  // Searches the element and then its ancestors. When nothing is found, `prefix` keeps its old
  // value.
  xmlNs* ns = xmlSearchNsByHref(element->doc, element, X(uri));
  if (!ns) return false;
  prefix = ns->prefix ? C(ns->prefix) : "";
  return true;
}

void RegisterNameSpace(XmlNode* element, const std::string& prefix, const std::string& uri) {
  // One binding of the URI in scope is enough, whatever its prefix; the requested prefix is then
  // not declared.
  if (xmlSearchNsByHref(element->doc, element, X(uri))) return;
  xmlNewNs(element, X(uri), prefix.empty() ? nullptr : X(prefix));
}

namespace {
XmlNode* Place(XmlNode* parent, xmlNs* ns, const std::string& localName, XmlNode* before) {
  xmlNodePtr node = xmlNewDocNode(parent->doc, ns, X(localName), nullptr);
  if (!node) throw std::bad_alloc();
  // `before` counts only if it is a child of this parent; otherwise, as with null, the new node
  // becomes the last child.
  if (before && before->parent == parent)
    xmlAddPrevSibling(before, node);
  else
    xmlAddChild(parent, node);
  return node;
}
}  // namespace

XmlNode* NewChildElement(XmlNode* parent, const std::string& uri, const std::string& localName, XmlNode* before) {
  xmlNs* ns = xmlSearchNsByHref(parent->doc, parent, X(uri));
  // A missing namespace is an error here; no declaration is added on the caller's behalf.
  if (!ns) throw EXMLDOMException("Namespace with URI=\"" + uri + "\" was not found.");
  return Place(parent, ns, localName, before);
}

XmlNode* NewPrefixedElement(XmlNode* parent, const std::string& prefix, const std::string& localName, XmlNode* before) {
  // An undeclared prefix gives null here, and the element is then created without a namespace;
  // unlike NewChildElement, this raises no error.
  xmlNs* ns = xmlSearchNs(parent->doc, parent, prefix.empty() ? nullptr : X(prefix));
  return Place(parent, ns, localName, before);
}

std::string NodePath(const XmlNode* node) {
  // The path is a libxml2 allocation that must be freed after copying; a null result gives an
  // empty string.
  xmlChar* path = xmlGetNodePath(node);
  std::string out = path ? C(path) : "";
  xmlFree(path);
  return out;
}

}  // namespace XmlDom
