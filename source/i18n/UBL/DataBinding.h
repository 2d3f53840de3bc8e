#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "IsoConvert.h"
#include "XmlDocument.h"

// The typed-binding layer under the UBL document model. A binding object is a light view of one
// element of an XML tree: it holds the element, the options and default values it inherited and a
// handle on the document. All data lives in the tree; two objects over one element see the same
// data at once. Every accessor scans the parent's children and makes a new object; nothing is cached.
//
// Binding objects are shared through std::shared_ptr; an empty pointer is "nothing". Each object
// keeps its document alive, so a child stays usable after the root is dropped.
namespace DataBinding {

// Raised by root creation and by setting an absent simple-typed child without auto-creation.
class EXMLDataBindingException : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Raised for a list index outside the items.
class EListError : public std::out_of_range {
public:
  using std::out_of_range::out_of_range;
};

enum TDataBindingOption : unsigned {
  // An accessor of a single child creates it when absent; a root function creates a missing root.
  dboAutoCreateNodes = 1,
  // Date-time values are UTC: read values are converted to UTC, written ones are marked "Z".
  dboUTCDateTime = 2,
  // Date-time values are written with milliseconds and the local zone offset.
  dboWriteDateTimeWithTZ = 4,
};

class TDataBindingOptions {
public:
  constexpr TDataBindingOptions() = default;
  constexpr TDataBindingOptions(TDataBindingOption option) : FBits(option) {}
  constexpr bool Contains(TDataBindingOption option) const { return (FBits & option) != 0; }
  constexpr TDataBindingOptions operator|(TDataBindingOptions other) const { return FromBits(FBits | other.FBits); }
  constexpr TDataBindingOptions operator-(TDataBindingOptions other) const { return FromBits(FBits & ~other.FBits); }
  friend constexpr bool operator==(TDataBindingOptions, TDataBindingOptions) = default;

private:
  static constexpr TDataBindingOptions FromBits(unsigned bits) { TDataBindingOptions o; o.FBits = bits; return o; }
  unsigned FBits = 0;
};
constexpr TDataBindingOptions operator|(TDataBindingOption a, TDataBindingOption b) { return TDataBindingOptions(a) | b; }

// Default of the schema's gDay, gMonth and gYear types; carried and copied, read by no member.
struct TGValue {
  std::int32_t Value = 0;
  bool HasTZ = false;
  std::int32_t TZOffset = 0;
};

class TDataBindingNode;
struct TClassInfo;
using IDataBindingNode = std::shared_ptr<TDataBindingNode>;

// ---- Run-time description of the binding classes, written by the generator ----

enum class TMemberKind : std::uint8_t {
  Single,      // single child element bound by a class (Get_E)
  Exists,      // Get_EExists / Get_AExists companion
  List,        // repeated child element (Get_E gives a list view)
  Choice,      // repeatable choice over the same element (Get_Choice)
  Attribute,   // string attribute of no namespace
  Value,       // the element's own simple content
  ValueChild,  // child element of a simple type (string, integer or date-time)
};

enum class TValueType : std::uint8_t { None, Node, List, Boolean, String, Float, Integer, Date, Time, DateTime };

struct TMemberInfo {
  const char* Name;       // property name: the element name, or the attribute name capitalised
  TMemberKind Kind;
  TValueType Type;
  const char* NameSpace;  // element namespace URI; empty for attributes and values
  const char* XmlName;    // element or attribute local name as in the schema
  const TClassInfo* Class;  // class of a single child, list class, or choice class
};

enum class TClassKind : std::uint8_t { Node, List, ListType, Choice, SimpleItem };

struct TNameSpaceDecl {
  const char* Prefix;  // "" for the default namespace
  const char* URI;
};

struct TChoiceAlternative {
  const char* LocalName;
  const char* NameSpace;
  const TClassInfo* Class;
};

struct TClassInfo {
  const char* Module;
  const char* Name;
  const TClassInfo* Base;  // the class this one derives from, when it is a binding class
  TClassKind Kind;
  const TMemberInfo* Members;  // own members in declared order
  int MemberCount;
  const TNameSpaceDecl* NameSpaces;  // what RegisterNameSpaces declares on a new root, in order
  int NameSpaceCount;
  const TClassInfo* ItemClass;  // lists and list types
  const char* ItemName;         // list types: fixed item name and namespace
  const char* ItemNameSpace;
  const TChoiceAlternative* Alternatives;  // choices
  int AlternativeCount;
  IDataBindingNode (*Create)();

  // Inherited members first, then own ones: the order the learning of schema order relies on.
  std::vector<const TMemberInfo*> AllMembers() const;
};

// Owned through the base pointer, so every class shares one kind of control block (the generated
// families would otherwise instantiate one per class).
template <class T>
IDataBindingNode MakeBinding() { return IDataBindingNode(static_cast<TDataBindingNode*>(new T())); }

// ---- Binding objects ----

class TDataBindingNode : public std::enable_shared_from_this<TDataBindingNode> {
public:
  virtual ~TDataBindingNode() = default;

  XmlNode* GetNode() const { return FNode; }
  IXMLDocument GetXMLDoc() const { return FDoc; }
  const TClassInfo& GetClassInfo() const { return *FInfo; }

  TDataBindingOptions GetOptions() const { return FOptions; }
  void SetOptions(TDataBindingOptions value) { FOptions = value; }
  std::int64_t GetDefaultIntegerValue() const { return FDefaultInteger; }
  void SetDefaultIntegerValue(std::int64_t value) { FDefaultInteger = value; }
  double GetDefaultFloatValue() const { return FDefaultFloat; }
  void SetDefaultFloatValue(double value) { FDefaultFloat = value; }
  bool GetDefaultBooleanValue() const { return FDefaultBoolean; }
  void SetDefaultBooleanValue(bool value) { FDefaultBoolean = value; }
  const std::string& GetDefaultStringValue() const { return FDefaultString; }
  void SetDefaultStringValue(const std::string& value) { FDefaultString = value; }
  TGValue GetDefaultGDayValue() const { return FDefaultGDay; }
  void SetDefaultGDayValue(TGValue value) { FDefaultGDay = value; }
  TGValue GetDefaultGMonthValue() const { return FDefaultGMonth; }
  void SetDefaultGMonthValue(TGValue value) { FDefaultGMonth = value; }
  TGValue GetDefaultGYearValue() const { return FDefaultGYear; }
  void SetDefaultGYearValue(TGValue value) { FDefaultGYear = value; }

  // Declares the class's namespaces on a newly created root element. Called only by root creation.
  virtual void RegisterNameSpaces(XmlNode* documentElement);

  // Generic member access by description; the typed accessors call these.
  IDataBindingNode GetSingle(const TMemberInfo& member);
  bool ChildExists(const TMemberInfo& member) const;
  IDataBindingNode GetListView(const TMemberInfo& member);
  IDataBindingNode GetChoiceView(const TMemberInfo& member);
  std::string GetAttribute(const TMemberInfo& member) const;
  bool AttributeExists(const TMemberInfo& member) const;
  // Text setters throw EXMLDOMException, changing nothing, for text an XML document cannot carry:
  // invalid UTF-8, control characters other than tab, line feed and carriage return.
  void SetAttribute(const TMemberInfo& member, const std::string& value);
  // Simple-typed child: its text, or the default of its type as text when absent (never creates).
  std::string GetValueChildText(const TMemberInfo& member) const;
  // Finds or creates the child and replaces its content by the text.
  void SetValueChildText(const TMemberInfo& member, const std::string& text);
  std::int32_t GetIntegerChild(const TMemberInfo& member) const;
  void SetIntegerChild(const TMemberInfo& member, std::int32_t value);

  // The element's own text (all character data below it) and its replacement by one text node.
  std::string GetText() const;
  void SetText(const std::string& text);

  // Makes an object of `info`'s class over `node` (nothing for no node), copying options and
  // defaults from `cloneFrom`.
  static IDataBindingNode TryCreate(const TClassInfo& info, XmlNode* node, const TDataBindingNode& cloneFrom);
  // The root binding of `info`'s class over the document element of `doc` (root creation).
  static IDataBindingNode CreateAsRoot(const TClassInfo& info, const IXMLDocument& doc, const std::string& prefix,
                                       const std::string& nameSpace, const std::string& name, TDataBindingOptions options);

  // Finds the first child element with that namespace and local name (an empty URI compares the
  // name alone); with dboAutoCreateNodes appends one when none is found.
  XmlNode* FindChildNode(const std::string& nameSpace, const std::string& localName) const;
  XmlNode* FindCreateChildNode(const std::string& nameSpace, const std::string& localName);
  // As FindCreateChildNode, throwing EXMLDataBindingException when it yields nothing.
  XmlNode* GetCreateChildNode(const std::string& nameSpace, const std::string& localName);

protected:
  template <class T>
  std::shared_ptr<T> Single(const TMemberInfo& member) { return std::static_pointer_cast<T>(GetSingle(member)); }
  template <class T>
  std::shared_ptr<T> ListView(const TMemberInfo& member) { return std::static_pointer_cast<T>(GetListView(member)); }
  template <class T>
  std::shared_ptr<T> ChoiceView(const TMemberInfo& member) { return std::static_pointer_cast<T>(GetChoiceView(member)); }

  // Value conversions of the simple-content classes.
  double GetFloatValue() const;
  void SetFloatValue(double value);
  bool GetBooleanValue() const;
  void SetBooleanValue(bool value);
  TDate GetDateValue() const;
  void SetDateValue(TDate value);
  TTimeOfDay GetTimeValue() const;
  void SetTimeValue(TTimeOfDay value);
  TDateTime GetDateTimeValue() const;
  void SetDateTimeValue(TDateTime value);

  // Called once the object is bound; list types fix their item name here.
  virtual void AfterBind() {}
  void CopyPropertiesFrom(const TDataBindingNode& other);

  XmlNode* FNode = nullptr;
  IXMLDocument FDoc;
  const TClassInfo* FInfo = nullptr;

private:
  TDataBindingOptions FOptions;
  std::int64_t FDefaultInteger = 0;
  double FDefaultFloat = 0;
  bool FDefaultBoolean = false;
  std::string FDefaultString;
  TGValue FDefaultGDay, FDefaultGMonth, FDefaultGYear;
};

// A view of the repeated children of one name below an element: the child elements with the item's
// namespace URI and local name, whatever prefix the document gives them.
class TDataBindingNodeList : public TDataBindingNode {
public:
  const TClassInfo& ItemClass() const { return *FInfo->ItemClass; }
  const std::string& ItemName() const { return FItemName; }
  const std::string& ItemNameSpace() const { return FItemNameSpace; }
  // The prefixes the document's root element binds to the item namespace, sorted; the first names
  // a new item.
  const std::vector<std::string>& ItemPrefixes() const { return FItemPrefixes; }

  int GetCount() const;
  IDataBindingNode AddItem();
  IDataBindingNode InsertItem(const IDataBindingNode& before);
  IDataBindingNode GetItem(int index) const;
  bool NextItem(IDataBindingNode& ioChildEnum) const;
  bool PreviousItem(IDataBindingNode& ioChildEnum) const;
  std::vector<IDataBindingNode> ToArray() const;
  // Moves each object's element to the end of this list's parent element. Throws EXMLDOMException,
  // moving nothing, when an element belongs to another document.
  void AppendFromArray(const std::vector<IDataBindingNode>& items);
  void Delete(const IDataBindingNode& child);
  void Delete(int index);
  // Detaches the item's element from the tree; it is freed when its document goes.
  void Remove(const IDataBindingNode& child);
  void Remove(int index);
  void DeleteAll();
  void RemoveAll();
  // The procedure may delete or remove the item it is given.
  void LoopOverAllChildren(const std::function<void(const IDataBindingNode&)>& proc) const;

  static IDataBindingNode TryCreateList(const TClassInfo& info, XmlNode* parent, const std::string& itemName,
                                        const std::string& itemNameSpace, const TDataBindingNode& cloneFrom);

  bool IsItem(XmlNode* node) const;

protected:
  void AfterBind() override;
  void SetItem(const std::string& name, const std::string& nameSpace);
  XmlNode* NewItemElement();
  IDataBindingNode Wrap(XmlNode* node) const;

private:
  std::string FItemName, FItemNameSpace;
  std::vector<std::string> FItemPrefixes;
};

// Typed face of a list: Add, Insert and the walks give the item class.
template <class TItem>
class TDataBindingTypedList : public TDataBindingNodeList {
public:
  std::shared_ptr<TItem> Add() { return std::static_pointer_cast<TItem>(AddItem()); }
  std::shared_ptr<TItem> Insert(const std::shared_ptr<TItem>& before) { return std::static_pointer_cast<TItem>(InsertItem(before)); }
  std::shared_ptr<TItem> GetChild(int index) const { return std::static_pointer_cast<TItem>(GetItem(index)); }
  std::shared_ptr<TItem> operator[](int index) const { return GetChild(index); }
  bool GetNextChild(std::shared_ptr<TItem>& ioChildEnum) const { return Walk(ioChildEnum, true); }
  bool GetPreviousChild(std::shared_ptr<TItem>& ioChildEnum) const { return Walk(ioChildEnum, false); }
  int Count() const { return GetCount(); }

private:
  bool Walk(std::shared_ptr<TItem>& ioChildEnum, bool forward) const {
    IDataBindingNode e = ioChildEnum;
    bool found = forward ? NextItem(e) : PreviousItem(e);
    ioChildEnum = std::static_pointer_cast<TItem>(e);
    return found;
  }
};

// A repeatable choice: the children of the element that match one of the alternatives by namespace
// URI and local name.
class TDataBindingNodeMultipleList : public TDataBindingNode {
public:
  int GetCount() const;
  IDataBindingNode GetChild(int index) const;
  bool GetNextChild(IDataBindingNode& ioChildEnum) const;
  bool GetPreviousChild(IDataBindingNode& ioChildEnum) const;
  const TChoiceAlternative* AlternativeOf(XmlNode* node) const;

protected:
  IDataBindingNode AddAlternative(int alternative);
  IDataBindingNode InsertAlternative(int alternative, const IDataBindingNode& before);

private:
  IDataBindingNode Wrap(XmlNode* node) const;
};

// Root functions of the generated modules: Get, Load and New of a global element.
IDataBindingNode GetRoot(const TClassInfo& info, const IXMLDocument& doc, const char* prefix, const char* nameSpace,
                         const char* name, TDataBindingOptions options);
// Throws EXMLDOMException when the file cannot be read or parsed.
IDataBindingNode LoadRoot(const TClassInfo& info, const std::string& fileName, const char* prefix,
                          const char* nameSpace, const char* name, TDataBindingOptions options);
IDataBindingNode NewRoot(const TClassInfo& info, const char* prefix, const char* nameSpace, const char* name,
                         TDataBindingOptions options);

}  // namespace DataBinding
