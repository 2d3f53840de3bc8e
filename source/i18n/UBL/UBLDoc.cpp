#include "UBLDoc.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <stdexcept>
#include <unordered_map>

#include <libxml/tree.h>

using namespace DataBinding;

namespace {

using TPositions = std::unordered_map<std::string, int>;
using TSequences = std::unordered_map<std::string, TPositions>;

struct TState {
  std::recursive_mutex Critical;
  TSequences NodeSeqList;  // element name -> child name -> position; only grows
  int Runs = 0;
};

TState& State() {
  static TState state;
  return state;
}

// Elements are known by namespace URI and local name, so a document that binds the UBL
// namespaces to other prefixes (or to the default namespace) sorts the same; other nodes by the
// DOM's names ("text", "comment").
std::string Key(const xmlNode* node) {
  if (node->type != XML_ELEMENT_NODE) return XmlDom::NodeName(node);
  return "{" + XmlDom::NameSpaceURI(node) + "}" + XmlDom::LocalName(node);
}

class EAssertionFailed : public std::logic_error {
public:
  EAssertionFailed() : std::logic_error("Assertion failure") {}
};

// One learning run: the sample is expanded into `Seen` names and recorded into `Learnt`, which is
// merged into the process-wide table only when the whole run succeeds.
class TLearningRun {
public:
  explicit TLearningRun(const TSequences& known) : FKnown(known) {}

  void Expand(const IDataBindingNode& b) {
    if (!b) return;
    std::string name = Key(b->GetNode());
    if (FKnown.count(name) || !FSeen.insert(name).second) return;
    if (b->GetClassInfo().Kind == TClassKind::ListType)
      Expand(static_cast<TDataBindingNodeList&>(*b).AddItem());
    for (const TMemberInfo* m : b->GetClassInfo().AllMembers()) Touch(*b, *m);
  }

  void Record(XmlNode* e) {
    TPositions& inner = FLearnt[Key(e)];
    int i = 0;
    for (xmlNode* c = e->children; c; c = c->next, ++i) {
      auto [it, added] = inner.emplace(Key(c), i);
      if (!added && it->second != i) throw EAssertionFailed();
      Record(c);
    }
  }

  TSequences& Learnt() { return FLearnt; }

private:
  void Touch(TDataBindingNode& b, const TMemberInfo& m) {
    switch (m.Kind) {
      case TMemberKind::Single:
        Expand(b.GetSingle(m));
        return;
      case TMemberKind::List:
        Expand(static_cast<TDataBindingNodeList&>(*b.GetListView(m)).AddItem());
        return;
      case TMemberKind::Choice:  // a view of the same element: contributes no children
      case TMemberKind::Exists:
        return;
      case TMemberKind::Attribute:
        b.SetAttribute(m, b.GetDefaultStringValue());
        break;
      case TMemberKind::Value:
        if (m.Type == TValueType::Boolean) return;
        b.SetText(m.Type == TValueType::String ? b.GetDefaultStringValue() : "0");
        break;
      case TMemberKind::ValueChild:
        b.SetValueChildText(m, m.Type == TValueType::String ? b.GetDefaultStringValue() : "0");
        break;
    }
    // A written member that shows as a child of its own name is not expanded again.
    for (xmlNode* c = b.GetNode()->children; c; c = c->next)
      if (XmlDom::NodeName(c) == m.Name) {
        FSeen.insert(Key(c));
        break;
      }
  }

  const TSequences& FKnown;
  std::set<std::string> FSeen;  // names expanded in this run
  TSequences FLearnt;
};

void Learn(const IDataBindingNode& sample) {
  TState& s = State();
  std::string rootName = Key(sample->GetNode());
  if (s.NodeSeqList.count(rootName)) return;
  TLearningRun run(s.NodeSeqList);
  run.Expand(sample);
  run.Record(sample->GetNode());
  for (auto& [name, positions] : run.Learnt()) {
    // Names learnt through an earlier root keep their entries; new child names join them.
    TPositions& target = s.NodeSeqList[name];
    for (auto& [child, pos] : positions) target.emplace(child, pos);
  }
  ++s.Runs;
}

// Appends without libxml2's merging of adjacent text nodes, which would free a node.
void AppendChild(xmlNode* parent, xmlNode* node) {
  node->parent = parent;
  node->next = nullptr;
  node->prev = parent->last;
  if (parent->last) parent->last->next = node;
  else parent->children = node;
  parent->last = node;
}

// Text that is only white space: the indentation of a pretty-printed document.
bool IsBlankText(const xmlNode* node) {
  if (node->type != XML_TEXT_NODE) return false;
  for (const xmlChar* c = node->content; c && *c; ++c)
    if (*c != ' ' && *c != '\t' && *c != '\n' && *c != '\r') return false;
  return true;
}

// The children of `e` in schema order. White-space text is not sorted: it travels with the node
// that follows it, and what stands after the last other node stays last, so an indented document
// keeps its indentation line by line.
std::vector<xmlNode*> SchemaOrder(xmlNode* e, const std::vector<xmlNode*>& children) {
  struct TRun {
    size_t First, Last;  // white space before the node, then the node at Last
    int Position;
  };
  std::vector<TRun> runs;
  size_t first = 0;
  for (size_t i = 0; i < children.size(); ++i)
    if (!IsBlankText(children[i])) {
      runs.push_back({first, i, 0});
      first = i + 1;
    }
  const TSequences& table = State().NodeSeqList;
  auto found = table.find(Key(e));
  if (found == table.end() || runs.size() < 2) return children;
  const TPositions& positions = found->second;
  for (TRun& run : runs) {
    auto position = positions.find(Key(children[run.Last]));
    if (position == positions.end())
      throw std::out_of_range("Item not found: \"" + XmlDom::NodeName(children[run.Last]) + "\" is not learnt for \"" +
                              XmlDom::NodeName(e) + "\".");
    run.Position = position->second;
  }
  std::stable_sort(runs.begin(), runs.end(), [](const TRun& a, const TRun& b) { return a.Position < b.Position; });
  std::vector<xmlNode*> out;
  for (const TRun& run : runs) out.insert(out.end(), children.begin() + run.First, children.begin() + run.Last + 1);
  out.insert(out.end(), children.begin() + first, children.end());
  return out;
}

void Reorder(xmlNode* e) {
  if (!e->children) return;
  std::vector<xmlNode*> children;
  for (xmlNode* c = e->children; c; c = c->next) children.push_back(c);
  e->children = e->last = nullptr;
  for (xmlNode* c : children) c->prev = c->next = nullptr, c->parent = nullptr;

  size_t placed = 0;
  try {
    children = SchemaOrder(e, children);
    for (; placed < children.size(); ++placed) {
      Reorder(children[placed]);
      AppendChild(e, children[placed]);
    }
  } catch (...) {
    // No node is lost: whatever is not yet back goes back in the order it had.
    for (size_t i = placed; i < children.size(); ++i) AppendChild(e, children[i]);
    throw;
  }
}

}  // namespace

void TUBLDoc::Sort(const IDataBindingNode& aNode) {
  if (!aNode) throw std::invalid_argument("TUBLDoc::Sort needs a binding.");
  TState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.Critical);
  XmlNode* node = aNode->GetNode();
  XmlNode* root = aNode->GetXMLDoc()->DocumentElement();
  IDataBindingNode sample = TDataBindingNode::CreateAsRoot(aNode->GetClassInfo(), TXMLDocument::Create(),
                                                           XmlDom::Prefix(node), XmlDom::NameSpaceURI(node),
                                                           XmlDom::LocalName(root), aNode->GetOptions());
  Learn(sample);
  Reorder(node);
}

int TUBLDoc::LearningRuns() {
  std::lock_guard<std::recursive_mutex> lock(State().Critical);
  return State().Runs;
}
