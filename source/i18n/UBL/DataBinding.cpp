/*
 * Gives typed access to an XML tree of libxml2 through light wrapper objects. The values stay in
 * the tree: a wrapper holds a node pointer, the document and its options, and reads or writes the
 * node on each call. CreateAsRoot starts from a document, and TryCreate makes the further
 * wrappers, copying options and defaults from the one before. Lists and choices are views on a
 * parent element that pick out its matching children. Since wrappers hold plain node pointers, one
 * must not be used after its node has been freed.
 */
#include "DataBinding.h"

#include <charconv>
#include <climits>
#include <cstring>

#include <libxml/tree.h>

namespace DataBinding {

namespace {

const xmlChar* X(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }

// Elements are known by namespace URI and local name, whatever prefix a document gives them
// (another prefix, or the default namespace); an empty namespace compares the local name alone.
bool IsNamed(const xmlNode* node, const char* localName, const std::string& nameSpace) {
  return node->type == XML_ELEMENT_NODE && std::strcmp(localName, reinterpret_cast<const char*>(node->name)) == 0 &&
         (nameSpace.empty() || XmlDom::NameSpaceURI(node) == nameSpace);
}

// Being noreturn lets the index lookups end in this call without a return value.
[[noreturn]] void ListIndexError(int index) {
  throw EListError("List index " + std::to_string(index) + " out of range.");
}

std::string Trimmed(const std::string& text) {
  auto b = text.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return text.substr(b, text.find_last_not_of(" \t\r\n") - b + 1);
}

// libxml2 writes text as it is given, so text XML cannot carry would make a document that no
// parser reads back, this library's included.
const std::string& XmlText(const std::string& text) {
  // SetText hands the length to libxml2 as an int, so a longer text would be cut or turn negative.
  if (text.size() > INT_MAX) throw EXMLDOMException("The text is too long for an XML document.");
  // Read as unsigned, the bytes of multi-byte UTF-8 characters stay above 0x20 and pass. A zero
  // byte is refused too; otherwise c_str() would end the text there.
  for (unsigned char c : text)
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
      throw EXMLDOMException("An XML document cannot carry control character " + std::to_string(c) + ".");
  if (!xmlCheckUTF8(X(text))) throw EXMLDOMException("The text for an XML document is not valid UTF-8.");
  return text;
}

}  // namespace

std::vector<const TMemberInfo*> TClassInfo::AllMembers() const {
  // Inherited members come first, from the topmost base downwards, followed by the class's own in
  // table order.
  std::vector<const TMemberInfo*> out = Base ? Base->AllMembers() : std::vector<const TMemberInfo*>{};
  for (int i = 0; i < MemberCount; ++i) out.push_back(&Members[i]);
  return out;
}

// ---- TDataBindingNode ----

void TDataBindingNode::RegisterNameSpaces(XmlNode* documentElement) {
  // The nearest class with a namespace table wins: its table replaces those of its bases and is
  // not merged with them.
  for (const TClassInfo* c = FInfo; c; c = c->Base) {
    if (!c->NameSpaceCount) continue;
    for (int i = 0; i < c->NameSpaceCount; ++i)
      XmlDom::RegisterNameSpace(documentElement, c->NameSpaces[i].Prefix, c->NameSpaces[i].URI);
    return;
  }
}

// Copies settings only; the node, the document and the class info are set by the caller.
void TDataBindingNode::CopyPropertiesFrom(const TDataBindingNode& other) {
  FOptions = other.FOptions;
  FDefaultInteger = other.FDefaultInteger;
  FDefaultFloat = other.FDefaultFloat;
  FDefaultBoolean = other.FDefaultBoolean;
  FDefaultString = other.FDefaultString;
  FDefaultGDay = other.FDefaultGDay;
  FDefaultGMonth = other.FDefaultGMonth;
  FDefaultGYear = other.FDefaultGYear;
}

IDataBindingNode TDataBindingNode::TryCreate(const TClassInfo& info, XmlNode* node, const TDataBindingNode& cloneFrom) {
  // No node gives no wrapper, so a caller of GetSingle receives null for an absent child when
  // nodes are not created automatically.
  if (!node) return nullptr;
  IDataBindingNode obj = info.Create();
  obj->FInfo = &info;
  obj->FNode = node;
  obj->FDoc = cloneFrom.FDoc;
  obj->CopyPropertiesFrom(cloneFrom);
  // Has to come last: a list's AfterBind reads FInfo and looks up prefixes through FDoc.
  obj->AfterBind();
  return obj;
}

IDataBindingNode TDataBindingNode::CreateAsRoot(const TClassInfo& info, const IXMLDocument& doc, const std::string& prefix,
                                                const std::string& nameSpace, const std::string& name,
                                                TDataBindingOptions options) {
  IDataBindingNode obj = info.Create();
  obj->FInfo = &info;
  obj->FDoc = doc;
  obj->FOptions = options;
  // An existing root is bound as it stands; the prefix and namespace are used only when a root has
  // to be made.
  XmlNode* root = doc->DocumentElement();
  if (!root) {
    if (!options.Contains(dboAutoCreateNodes))
      throw EXMLDataBindingException("Root element " + name + " not found.");
    root = xmlNewDocNode(doc->Handle(), nullptr, X(name), nullptr);
    if (!root) throw std::bad_alloc();
    xmlDocSetRootElement(doc->Handle(), root);
    // The declarations must be on the root before the searches below, which can only find
    // namespaces already declared.
    obj->RegisterNameSpaces(root);
    // The prefix is tried first, where an empty one means the default namespace, and then the URI
    // under whatever prefix it has. If both fail, the root stays without a namespace.
    xmlNs* ns = xmlSearchNs(doc->Handle(), root, prefix.empty() ? nullptr : X(prefix));
    if (!ns && !nameSpace.empty()) ns = xmlSearchNsByHref(doc->Handle(), root, X(nameSpace));
    xmlSetNs(root, ns);
  }
  obj->FNode = root;
  obj->AfterBind();
  return obj;
}

// Looks at direct children only and returns the first match; later ones of the same name are
// reached through a list view.
XmlNode* TDataBindingNode::FindChildNode(const std::string& nameSpace, const std::string& localName) const {
  for (xmlNode* c = FNode->children; c; c = c->next)
    if (IsNamed(c, localName.c_str(), nameSpace)) return c;
  return nullptr;
}

// With dboAutoCreateNodes a missing child is added to the tree, otherwise the result is null.
// GetCreateChildNode is the variant that throws instead.
XmlNode* TDataBindingNode::FindCreateChildNode(const std::string& nameSpace, const std::string& localName) {
  XmlNode* node = FindChildNode(nameSpace, localName);
  if (!node && FOptions.Contains(dboAutoCreateNodes)) node = XmlDom::NewChildElement(FNode, nameSpace, localName);
  return node;
}

XmlNode* TDataBindingNode::GetCreateChildNode(const std::string& nameSpace, const std::string& localName) {
  XmlNode* node = FindCreateChildNode(nameSpace, localName);
  if (!node)
    throw EXMLDataBindingException("Node \"" + XmlDom::NodePath(FNode) + "/" + localName + "\" in namespace \"" +
                                   nameSpace + "\" does not exists");
  return node;
}

// Reading a member this way can therefore change the document; use ChildExists to test for a child
// without adding it.
IDataBindingNode TDataBindingNode::GetSingle(const TMemberInfo& member) {
  return TryCreate(*member.Class, FindCreateChildNode(member.NameSpace, member.XmlName), *this);
}

bool TDataBindingNode::ChildExists(const TMemberInfo& member) const {
  return FindChildNode(member.NameSpace, member.XmlName) != nullptr;
}

// The list is bound to this element itself, as its items are direct children with no container
// around them.
IDataBindingNode TDataBindingNode::GetListView(const TMemberInfo& member) {
  return TDataBindingNodeList::TryCreateList(*member.Class, FNode, member.XmlName, member.NameSpace, *this);
}

// The view shares this element, so choice children and ordinary children are siblings in one tree.
IDataBindingNode TDataBindingNode::GetChoiceView(const TMemberInfo& member) {
  return TryCreate(*member.Class, FNode, *this);
}

std::string TDataBindingNode::GetAttribute(const TMemberInfo& member) const {
  // A null namespace finds only attributes without one. Absence gives the default string, while an
  // attribute that is present but empty gives an empty string.
  xmlAttr* attr = xmlHasNsProp(FNode, X(member.XmlName), nullptr);
  if (!attr) return FDefaultString;
  // libxml2 returns an allocated copy here, which has to be released with xmlFree once it is in
  // the std::string.
  xmlChar* value = xmlNodeGetContent(reinterpret_cast<xmlNode*>(attr));
  std::string out = value ? reinterpret_cast<const char*>(value) : "";
  xmlFree(value);
  return out;
}

bool TDataBindingNode::AttributeExists(const TMemberInfo& member) const {
  return xmlHasNsProp(FNode, X(member.XmlName), nullptr) != nullptr;
}

void TDataBindingNode::SetAttribute(const TMemberInfo& member, const std::string& value) {
  xmlSetNsProp(FNode, nullptr, X(member.XmlName), X(XmlText(value)));
}

std::string TDataBindingNode::GetText() const {
  xmlChar* text = xmlNodeGetContent(FNode);
  std::string out = text ? reinterpret_cast<const char*>(text) : "";
  xmlFree(text);
  return out;
}

void TDataBindingNode::SetText(const std::string& text) {
  // The new text node is checked and built before the old content goes, so refused text leaves the
  // element unchanged. The text is taken literally, and characters such as '&' are escaped when
  // the document is written.
  xmlNode* node = xmlNewDocTextLen(FNode->doc, X(XmlText(text)), int(text.size()));
  if (!node) throw std::bad_alloc();
  // Child elements are freed along with old text, so wrappers bound to them must not be used
  // afterwards. Attributes stay.
  while (FNode->children) {
    xmlNode* c = FNode->children;
    xmlUnlinkNode(c);
    xmlFreeNode(c);
  }
  xmlAddChild(FNode, node);
}

std::string TDataBindingNode::GetValueChildText(const TMemberInfo& member) const {
  XmlNode* child = FindChildNode(member.NameSpace, member.XmlName);
  // An absent integer child gives its default as text, so that GetIntegerChild can parse both
  // cases in the same way.
  if (!child) return member.Type == TValueType::Integer ? std::to_string(FDefaultInteger) : FDefaultString;
  xmlChar* text = xmlNodeGetContent(child);
  std::string out = text ? reinterpret_cast<const char*>(text) : "";
  xmlFree(text);
  return out;
}

void TDataBindingNode::SetValueChildText(const TMemberInfo& member, const std::string& text) {
  XmlNode* child = GetCreateChildNode(member.NameSpace, member.XmlName);
  // A bare view is enough, because SetText uses nothing but FNode.
  TDataBindingNode view;
  view.FNode = child;
  view.SetText(text);
}

std::int32_t TDataBindingNode::GetIntegerChild(const TMemberInfo& member) const {
  std::string text = Trimmed(GetValueChildText(member));
  // XML integers may carry a "+"; from_chars takes only "-".
  const char* begin = text.data() + (text.size() > 1 && text[0] == '+' && text[1] != '-' ? 1 : 0);
  std::int32_t value = 0;
  auto [end, ec] = std::from_chars(begin, text.data() + text.size(), value);
  // The whole text has to be consumed: "12a" stops early and 2147483648 does not fit, so both
  // throw, as does blank text.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size())
    throw EConvertError("'" + text + "' is not a valid integer value");
  return value;
}

void TDataBindingNode::SetIntegerChild(const TMemberInfo& member, std::int32_t value) {
  SetValueChildText(member, std::to_string(value));
}

double TDataBindingNode::GetFloatValue() const { return IsoStrToFloat(GetText()); }
void TDataBindingNode::SetFloatValue(double value) { SetText(FloatToIsoStr(value)); }
bool TDataBindingNode::GetBooleanValue() const { return IsoStrToBool(GetText()); }
void TDataBindingNode::SetBooleanValue(bool value) { SetText(BoolToIsoStr(value)); }
TDate TDataBindingNode::GetDateValue() const { return IsoStrToDate(GetText()); }
void TDataBindingNode::SetDateValue(TDate value) { SetText(DateToIsoStr(value)); }
TTimeOfDay TDataBindingNode::GetTimeValue() const { return IsoStrToTime(GetText()); }
void TDataBindingNode::SetTimeValue(TTimeOfDay value) { SetText(TimeToIsoStr(value)); }
// Reading and writing look at the same dboUTCDateTime option, so both must run under equal options
// for a time to come back unchanged.
TDateTime TDataBindingNode::GetDateTimeValue() const {
  return IsoStrToDateTime(GetText(), FOptions.Contains(dboUTCDateTime));
}
void TDataBindingNode::SetDateTimeValue(TDateTime value) {
  SetText(DateTimeToIsoStr(value, FOptions.Contains(dboUTCDateTime), FOptions.Contains(dboWriteDateTimeWithTZ)));
}

// ---- TDataBindingNodeList ----

IDataBindingNode TDataBindingNodeList::TryCreateList(const TClassInfo& info, XmlNode* parent, const std::string& itemName,
                                                     const std::string& itemNameSpace, const TDataBindingNode& cloneFrom) {
  if (!parent) return nullptr;
  IDataBindingNode obj = info.Create();
  // The cast is unchecked: info has to describe a class derived from TDataBindingNodeList.
  auto* list = static_cast<TDataBindingNodeList*>(obj.get());
  list->FInfo = &info;
  list->FNode = parent;
  list->FDoc = cloneFrom.GetXMLDoc();
  list->CopyPropertiesFrom(cloneFrom);
  // The item name comes from the member, so this stands in for AfterBind, which takes it from the
  // class. FDoc must be set by then, as SetItem looks at the document's root.
  list->SetItem(itemName, itemNameSpace);
  return obj;
}

// Serves lists bound through TryCreate. A class without an item name of its own leaves the name to
// TryCreateList.
void TDataBindingNodeList::AfterBind() {
  if (FInfo->ItemName) SetItem(FInfo->ItemName, FInfo->ItemNameSpace);
}

void TDataBindingNodeList::SetItem(const std::string& name, const std::string& nameSpace) {
  FItemName = name;
  FItemNameSpace = nameSpace;
  // The prefixes are looked up once, when the item name is set, and NewItemElement checks the
  // first one again before using it.
  FItemPrefixes = XmlDom::DeclaredPrefixes(FDoc ? FDoc->DocumentElement() : nullptr, nameSpace);
}

bool TDataBindingNodeList::IsItem(XmlNode* node) const { return IsNamed(node, FItemName.c_str(), FItemNameSpace); }

// Each call makes a new wrapper, so two lookups of one element give different objects over the
// same node. Compare nodes, not wrappers.
IDataBindingNode TDataBindingNodeList::Wrap(XmlNode* node) const { return TryCreate(ItemClass(), node, *this); }

XmlNode* TDataBindingNodeList::NewItemElement() {
  // The root's first prefix for the item namespace names a new item, unless the parent binds that
  // prefix to another namespace; then the prefix in scope of the parent does, so an item never
  // lands in a wrong namespace.
  if (!FItemPrefixes.empty()) {
    std::string prefix = FItemPrefixes.front();
    xmlNs* ns = xmlSearchNs(FNode->doc, FNode, prefix.empty() ? nullptr : X(prefix));
    if (ns && ns->href && FItemNameSpace == reinterpret_cast<const char*>(ns->href))
      return XmlDom::NewPrefixedElement(FNode, prefix, FItemName);
  }
  return XmlDom::NewChildElement(FNode, FItemNameSpace, FItemName);
}

// Counted anew on each call by walking the children, so the number follows changes made elsewhere,
// at a cost that grows with the children.
int TDataBindingNodeList::GetCount() const {
  int count = 0;
  for (xmlNode* c = FNode->children; c; c = c->next)
    if (IsItem(c)) ++count;
  return count;
}

IDataBindingNode TDataBindingNodeList::AddItem() { return Wrap(NewItemElement()); }

IDataBindingNode TDataBindingNodeList::InsertItem(const IDataBindingNode& before) {
  if (!before) return AddItem();
  // The new element starts at the end of the parent and is moved in front of "before" only if that
  // is a child here.
  XmlNode* node = NewItemElement();
  // As for choices: an item that is not a child here (removed, or of another list or document)
  // leaves the new one appended.
  if (before->GetNode()->parent == FNode) {
    xmlUnlinkNode(node);
    xmlAddPrevSibling(before->GetNode(), node);
  }
  return Wrap(node);
}

IDataBindingNode TDataBindingNodeList::GetItem(int index) const {
  if (index < 0) ListIndexError(index);
  int i = 0;
  // The counter moves only on matching children: among item, text, other, item, index 1 gives the
  // fourth node.
  for (xmlNode* c = FNode->children; c; c = c->next)
    if (IsItem(c) && i++ == index) return Wrap(c);
  ListIndexError(index);
}

// Pass an empty pointer to start at the first item; each call then moves on to the next. At the
// end the pointer is cleared, so a further call begins again. The item passed in must still be in
// the tree, since the walk continues from its siblings.
bool TDataBindingNodeList::NextItem(IDataBindingNode& ioChildEnum) const {
  xmlNode* c = ioChildEnum ? ioChildEnum->GetNode()->next : FNode->children;
  for (; c; c = c->next)
    if (IsItem(c)) {
      ioChildEnum = Wrap(c);
      return true;
    }
  ioChildEnum.reset();
  return false;
}

bool TDataBindingNodeList::PreviousItem(IDataBindingNode& ioChildEnum) const {
  // The same walk backwards: an empty pointer starts at the last child.
  xmlNode* c = ioChildEnum ? ioChildEnum->GetNode()->prev : xmlGetLastChild(FNode);
  for (; c; c = c->prev)
    if (IsItem(c)) {
      ioChildEnum = Wrap(c);
      return true;
    }
  ioChildEnum.reset();
  return false;
}

// A snapshot in document order. DeleteAll and RemoveAll loop over it because taking a node out
// breaks the sibling chain they would otherwise follow.
std::vector<IDataBindingNode> TDataBindingNodeList::ToArray() const {
  std::vector<IDataBindingNode> out;
  for (xmlNode* c = FNode->children; c; c = c->next)
    if (IsItem(c)) out.push_back(Wrap(c));
  return out;
}

void TDataBindingNodeList::AppendFromArray(const std::vector<IDataBindingNode>& items) {
  // An element of another document keeps that document's name strings and namespace
  // declarations, which go when that document goes.
  for (const auto& item : items)
    if (item && item->GetNode()->doc != FNode->doc)
      throw EXMLDOMException("An element of another document cannot be moved into this one.");
  // Runs only after all items have passed the check above, so a refused call has moved nothing.
  // Elements are moved, not copied: each leaves its former parent, and empty entries are skipped.
  for (const auto& item : items) {
    if (!item) continue;
    xmlUnlinkNode(item->GetNode());
    xmlAddChild(FNode, item->GetNode());
    // Its prefixes may have been declared on its former ancestors.
    xmlReconciliateNs(FNode->doc, item->GetNode());
  }
}

// Frees the element with everything below it. The wrapper passed in, and others on the same
// subtree, are unusable afterwards; Remove is the way to keep the element.
void TDataBindingNodeList::Delete(const IDataBindingNode& child) {
  xmlNode* node = child->GetNode();
  xmlUnlinkNode(node);
  xmlFreeNode(node);
}

// GetItem throws for an index out of range before anything is deleted.
void TDataBindingNodeList::Delete(int index) { Delete(GetItem(index)); }

void TDataBindingNodeList::Remove(const IDataBindingNode& child) {
  // Kept by the document it came from, which holds its name strings.
  child->GetXMLDoc()->Detach(child->GetNode());
}

void TDataBindingNodeList::Remove(int index) { Remove(GetItem(index)); }

void TDataBindingNodeList::DeleteAll() {
  for (const auto& item : ToArray()) Delete(item);
}

void TDataBindingNodeList::RemoveAll() {
  for (const auto& item : ToArray()) Remove(item);
}

void TDataBindingNodeList::LoopOverAllChildren(const std::function<void(const IDataBindingNode&)>& proc) const {
  for (xmlNode* c = FNode->children; c;) {
    // The next sibling is read before the call, so proc may delete the item it is given, but not
    // the sibling after it.
    xmlNode* next = c->next;
    if (IsItem(c)) proc(Wrap(c));
    c = next;
  }
}

// ---- TDataBindingNodeMultipleList ----

const TChoiceAlternative* TDataBindingNodeMultipleList::AlternativeOf(XmlNode* node) const {
  // Alternatives are tried in table order and the first match decides the class of the wrapper.
  for (int i = 0; i < FInfo->AlternativeCount; ++i) {
    const auto& alt = FInfo->Alternatives[i];
    if (IsNamed(node, alt.LocalName, alt.NameSpace)) return &alt;
  }
  return nullptr;
}

IDataBindingNode TDataBindingNodeMultipleList::Wrap(XmlNode* node) const {
  // The node must match an alternative, since the result is used without a null check; callers
  // test with AlternativeOf first.
  return TryCreate(*AlternativeOf(node)->Class, node, *this);
}

// Children of all alternatives count together, and GetChild numbers them the same way, in document
// order. With children A, B, A, index 2 is the second A.
int TDataBindingNodeMultipleList::GetCount() const {
  int count = 0;
  for (xmlNode* c = FNode->children; c; c = c->next)
    if (AlternativeOf(c)) ++count;
  return count;
}

IDataBindingNode TDataBindingNodeMultipleList::GetChild(int index) const {
  if (index < 0) ListIndexError(index);
  int i = 0;
  for (xmlNode* c = FNode->children; c; c = c->next)
    if (AlternativeOf(c) && i++ == index) return Wrap(c);
  ListIndexError(index);
}

// Works as NextItem does, but stops at a child of any alternative, so the wrapper's class can
// change from one step to the next.
bool TDataBindingNodeMultipleList::GetNextChild(IDataBindingNode& ioChildEnum) const {
  xmlNode* c = ioChildEnum ? ioChildEnum->GetNode()->next : FNode->children;
  for (; c; c = c->next)
    if (AlternativeOf(c)) {
      ioChildEnum = Wrap(c);
      return true;
    }
  ioChildEnum.reset();
  return false;
}

bool TDataBindingNodeMultipleList::GetPreviousChild(IDataBindingNode& ioChildEnum) const {
  xmlNode* c = ioChildEnum ? ioChildEnum->GetNode()->prev : xmlGetLastChild(FNode);
  for (; c; c = c->prev)
    if (AlternativeOf(c)) {
      ioChildEnum = Wrap(c);
      return true;
    }
  ioChildEnum.reset();
  return false;
}

IDataBindingNode TDataBindingNodeMultipleList::AddAlternative(int alternative) {
  // The number is a position in the class's table of alternatives and is not checked here; it must
  // lie between 0 and AlternativeCount - 1.
  const auto& alt = FInfo->Alternatives[alternative];
  return TryCreate(*alt.Class, XmlDom::NewChildElement(FNode, alt.NameSpace, alt.LocalName), *this);
}

IDataBindingNode TDataBindingNodeMultipleList::InsertAlternative(int alternative, const IDataBindingNode& before) {
  // Without a reference child this is a plain append.
  if (!before) return AddAlternative(alternative);
  const auto& alt = FInfo->Alternatives[alternative];
  return TryCreate(*alt.Class, XmlDom::NewChildElement(FNode, alt.NameSpace, alt.LocalName, before->GetNode()), *this);
}

IDataBindingNode GetRoot(const TClassInfo& info, const IXMLDocument& doc, const char* prefix, const char* nameSpace,
                         const char* name, TDataBindingOptions options) {
  // The three texts become std::string here, so pass "" where there is no prefix or namespace,
  // never a null pointer.
  return TDataBindingNode::CreateAsRoot(info, doc, prefix, nameSpace, name, options);
}

IDataBindingNode LoadRoot(const TClassInfo& info, const std::string& fileName, const char* prefix,
                          const char* nameSpace, const char* name, TDataBindingOptions options) {
  return GetRoot(info, TXMLDocument::LoadFromFile(fileName), prefix, nameSpace, name, options);
}

IDataBindingNode NewRoot(const TClassInfo& info, const char* prefix, const char* nameSpace, const char* name,
                         TDataBindingOptions options) {
  // If the document has no root yet, options must contain dboAutoCreateNodes, or CreateAsRoot
  // throws.
  return GetRoot(info, TXMLDocument::Create(), prefix, nameSpace, name, options);
}

}  // namespace DataBinding
