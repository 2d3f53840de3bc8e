/*
 * Holds an ordered list of ticked or unticked values on the server and lets a script in the page
 * rearrange it. Add fills the list, RenderItems writes it out with the script, and the script
 * sends the full order back to SetList after a drag or a tick. SetList checks the answer against
 * the current entries before replacing them, so the order and ticks can change but not the set of
 * values.
 */
#include "IWCheckList.h"

#include "Common.IW.h"

#include <WebEscape.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <stdexcept>

TIWCheckList::TIWCheckList(TIWAppForm& aOwner, TIWRegion& aRegion, bool aShowCheckBox)
    : TWebComponent(&aOwner), FRegion(aRegion), FShowCheckBox(aShowCheckBox) {
  FRegion.Css = "form-control bg-transparent";
  // The assignment below would replace an existing handler, so such a region is refused.
  IWAssert(!FRegion.OnHTMLTag, "IWCheckList", "the region already has a render handler");
  FRegion.OnHTMLTag = [this](TIWHTMLTag& tag) { RenderItems(tag); };
  // Built from the region's name, so lists in different regions of a page get separate callbacks.
  FSetListCallbackName = "SetList_" + FRegion.HTMLName();
  aOwner.RegisterCallBack(FSetListCallbackName, [this](const TIWParams& params) { SetList(params); });
}

void TIWCheckList::Add(const std::string& aValue, const std::string& aCaption, bool aChecked) {
  // Captions are kept by value, apart from the order, because the browser sends back only values
  // and ticks. Adding a value twice gives two entries that share the later caption.
  FCaptions[aValue] = aCaption;
  FItems.push_back({aChecked, aValue});
}

std::string TIWCheckList::GetSelectedStr(char aDelimiter) const {
  std::string out;
  for (const TIWCheckListItem& item : FItems) {
    // With b ticked, a unticked and c ticked, the delimiter ',' gives "b,c".
    if (!item.Checked) continue;
    if (!out.empty()) out += aDelimiter;
    out += item.Value;
  }
  return out;
}

std::string TIWCheckList::GetSortedStr(char aDelimiter) const {
  std::string out;
  for (std::size_t i = 0; i < FItems.size(); ++i) {
    // The delimiter goes by position, so an empty value keeps its place: "" and "a" give ",a".
    if (i > 0) out += aDelimiter;
    out += FItems[i].Value;
  }
  return out;
}

void TIWCheckList::SetList(const TIWParams& aParams) {
  // Parsing without exceptions turns malformed text into a discarded value, which is no array and
  // so ends in the same error as any other wrong shape.
  const nlohmann::json list = nlohmann::json::parse(aParams.Value("list"), nullptr, false);
  if (!list.is_array()) throw std::invalid_argument("The list is not a JSON array.");
  // The new list is built aside, so an exception at any later check leaves FItems untouched.
  std::vector<TIWCheckListItem> items;
  for (const nlohmann::json& entry : list) {
    if (!entry.is_object() || !entry.contains("value") || !entry["value"].is_string() ||
        (entry.contains("checked") && !entry["checked"].is_boolean()))
      throw std::invalid_argument("A list entry is not a value with its tick.");
    // A missing tick counts as false. One that is present was checked to be a Boolean above, so
    // reading it cannot fail on its type.
    items.push_back({entry.value("checked", false), entry["value"].get<std::string>()});
  }
  // The list can only be reordered and ticked: a value the page did not put there, or one left
  // out, means the request was not made by the page.
  std::vector<std::string> sent, recorded;
  // Sorting both sides compares the values without their order but with their number. Sent b, a, c
  // matches recorded a, b, c, while a, a, c does not.
  for (const TIWCheckListItem& item : items) sent.push_back(item.Value);
  for (const TIWCheckListItem& item : FItems) recorded.push_back(item.Value);
  std::sort(sent.begin(), sent.end());
  std::sort(recorded.begin(), recorded.end());
  if (sent != recorded) throw std::invalid_argument("The list does not hold the entries of the page.");
  FItems = std::move(items);
}

void TIWCheckList::RenderItems(TIWHTMLTag& tag) const {
  for (const TIWCheckListItem& item : FItems) {
    TIWHTMLTag& entry = tag.AddTag("div");
    entry.AddStringParam("class", "d-flex gap-1");
    entry.AddStringParam("draggable", "true");
    entry.AddStringParam("style", "cursor:grab;");
    // The script reads this attribute back as the entry's value, so it must hold exactly what
    // SetList compares.
    entry.AddStringParam("data-value", item.Value);
    entry.AddTag("span").AddStringParam("class", "uil uil-direction");
    if (FShowCheckBox) {
      TIWHTMLTag& box = entry.AddTag("input");
      box.AddStringParam("id", FRegion.HTMLName() + "_" + item.Value);
      box.AddStringParam("class", "form-check-input");
      box.AddStringParam("type", "checkbox");
      if (item.Checked) box.AddBoolParam("checked");
    }
    // Looked up with find because the method is const and must not add a caption.
    const auto caption = FCaptions.find(item.Value);
    entry.AddText(caption == FCaptions.end() ? std::string() : caption->second);
  }
  // The script stands after the region's element for two reasons: the element already exists when
  // the script looks for it, and the script is not one of list.children, which it treats as
  // entries.
  tag.AddAfter("script").AddRawHTML(Script());
}

// Entries move in the page during a drag, but the list is sent only once, at dragend. The drop
// point is the entry with the nearest middle below the pointer: with middles at 10, 30 and 50 and
// the pointer at 25, the offsets are 15, -5 and -25, so the entry at 30 is chosen. Below all
// middles there is no target and the entry goes to the end.
std::string TIWCheckList::Script() const {
  // A move must keep ticked entries first. With A and B ticked and C and D not, A may go before C,
  // as B would precede it, but not before D; D may go before C but not before B. Ticking moves an
  // entry behind the last ticked one, and unticking moves it before the first unticked one: with
  // only A ticked in A, B, C, ticking C gives A, C, B.
  std::string script = R"js(
(function () {
  var list = document.getElementById(%ID%);
  if (!list) return;
  var checkBoxes = %BOXES%;
  var dragged = null;
  function itemOf(node) {
    if (node && node.nodeType === 3) node = node.parentElement;
    var item = node && node.closest ? node.closest('[draggable="true"]') : null;
    return item && item.parentElement === list ? item : null;
  }
  function ticked(item) {
    var box = item.querySelector('input[type="checkbox"]');
    return !!(box && box.checked);
  }
  function getList() {
    return Array.prototype.map.call(list.children, function (item) {
      return { value: item.getAttribute("data-value"), checked: ticked(item) };
    });
  }
  function send() {
    ajaxCall(%CALLBACK%, "list=" + encodeURIComponent(JSON.stringify(getList())));
  }
  // Ticked entries stay before unticked ones.
  function allowed(item, target) {
    if (!checkBoxes) return true;
    var state = ticked(item);
    if (!target) return !state || Array.prototype.every.call(list.children, ticked);
    if (state) {
      var before = target.previousElementSibling;
      if (before === item) before = item.previousElementSibling;
      return ticked(before || target) === state;
    }
    return ticked(target) === state;
  }
  function insertionPoint(y) {
    var best = null, bestOffset = -Infinity;
    Array.prototype.forEach.call(list.children, function (child) {
      if (child === dragged) return;
      var box = child.getBoundingClientRect();
      var offset = y - box.top - box.height / 2;
      if (offset < 0 && offset > bestOffset) { bestOffset = offset; best = child; }
    });
    return best;
  }
  list.addEventListener("dragstart", function (e) {
    var item = itemOf(e.target);
    if (!item) { e.preventDefault(); return; }
    dragged = item;
    e.dataTransfer.setData("text/plain", "");
  });
  list.addEventListener("dragover", function (e) {
    if (!dragged) return;
    e.preventDefault();
    var target = insertionPoint(e.clientY);
    if (target === dragged.nextElementSibling && target !== null) return;
    if (!allowed(dragged, target)) return;
    if (target) list.insertBefore(dragged, target); else list.appendChild(dragged);
  });
  list.addEventListener("dragend", function () {
    if (!dragged) return;
    dragged = null;
    send();
  });
  list.addEventListener("change", function (e) {
    var item = itemOf(e.target);
    if (!item || !checkBoxes) return;
    var others = Array.prototype.filter.call(list.children, function (child) { return child !== item; });
    if (e.target.checked) {
      var lastTicked = others.filter(ticked).pop();
      list.insertBefore(item, lastTicked ? lastTicked.nextElementSibling : list.firstElementChild);
    } else {
      var firstUnticked = others.filter(function (child) { return !ticked(child); })[0];
      if (firstUnticked) list.insertBefore(item, firstUnticked); else list.appendChild(item);
    }
    send();
  });
})();
)js";
  const auto fill = [&](const std::string& key, const std::string& value) {
    // Replaces the first occurrence only, which is enough as each placeholder stands once in the
    // script. A key missing from the text would make replace throw std::out_of_range, so renaming
    // a placeholder means changing both places.
    const std::size_t at = script.find(key);
    script.replace(at, key.size(), value);
  };
  // ScriptString supplies the quotes, so the placeholders stand unquoted in the script.
  fill("%ID%", ScriptString(FRegion.HTMLName()));
  fill("%BOXES%", FShowCheckBox ? "true" : "false");
  fill("%CALLBACK%", ScriptString(FSetListCallbackName));
  return script;
}
