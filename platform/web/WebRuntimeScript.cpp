/*
 * Supplies one constant JavaScript text that lets a rendered page talk to the server. Its post
 * function puts the base path before the URL and adds the token, both read from the page's meta
 * elements, so RenderPage must write them under the same names. An answer is examined in a fixed
 * order: the expired header, then the status, then the JSON, whose script runs before onResponse
 * gets the response text. New control markup goes between the comments "kassora:name" and
 * "/kassora:name".
 */
#include "WebRuntimeScript.h"

// The text is built on the first call, which C++ makes thread-safe for a local static, and the
// reference stays valid until the program ends.
const std::string& KassoraRuntimeScript() {
  // The page lock counts its holders: with two locking calls open, the cover stays until the
  // second ends (2, 1, 0). A synchronous call runs finish right after send and can return the
  // result, while an asynchronous one delivers it through onResponse, which is skipped unless the
  // status is 200. kassoraReplace does nothing when either marker is absent, and uses
  // createContextualFragment because scripts inserted through innerHTML would not run.
  static const std::string script = R"js((function () {
  "use strict";
  function meta(name) {
    var m = document.querySelector('meta[name="' + name + '"]');
    return m ? m.content : "";
  }
  var locks = 0;
  function lockPage(on) {
    locks += on ? 1 : -1;
    var cover = document.getElementById("kassora-lock");
    if (!cover) {
      cover = document.createElement("div");
      cover.id = "kassora-lock";
      cover.style.cssText = "position:fixed;inset:0;z-index:2000;cursor:wait;background:rgba(255,255,255,0.3);display:none";
      document.body.appendChild(cover);
    }
    cover.style.display = locks > 0 ? "block" : "none";
  }
  function answer(xhr) {
    if (xhr.getResponseHeader("X-Kassora-Session") === "expired") {
      document.open();
      document.write(xhr.responseText);
      document.close();
      return undefined;
    }
    if (xhr.status !== 200) {
      console.error("Callback failed: " + xhr.status + " " + xhr.responseText);
      return undefined;
    }
    var reply = JSON.parse(xhr.responseText);
    if (reply.script) (0, eval)(reply.script);
    return reply.response;
  }
  function post(url, body, contentType, async, onResponse, lock) {
    var xhr = new XMLHttpRequest();
    xhr.open("POST", meta("kassora-base") + url, async);
    if (contentType) xhr.setRequestHeader("Content-Type", contentType);
    xhr.setRequestHeader("X-Kassora-Token", meta("kassora-token"));
    if (lock) lockPage(true);
    var result;
    var finish = function () {
      if (lock) lockPage(false);
      result = answer(xhr);
      if (typeof onResponse === "function" && xhr.status === 200) onResponse(result);
    };
    if (async) {
      xhr.onload = finish;
      xhr.onerror = function () { if (lock) lockPage(false); console.error("Callback failed"); };
    }
    xhr.send(body);
    if (!async) finish();
    return result;
  }
  // params: a query string, or an object whose members are sent as form fields.
  window.ajaxCall = function (name, params, async, onResponse, lock) {
    if (params && typeof params === "object") params = new URLSearchParams(params).toString();
    return post("/$/callback?callback=" + encodeURIComponent(name), params || "",
                "application/x-www-form-urlencoded", async !== false, onResponse, !!lock);
  };
  // Replaces what lies between the comments that mark a control with new markup; scripts in it run.
  window.kassoraReplace = function (name, html) {
    var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_COMMENT);
    var start = null, end = null;
    while (walker.nextNode()) {
      if (walker.currentNode.data === "kassora:" + name) start = walker.currentNode;
      else if (start && walker.currentNode.data === "/kassora:" + name) { end = walker.currentNode; break; }
    }
    if (!start || !end) return;
    while (start.nextSibling && start.nextSibling !== end) start.parentNode.removeChild(start.nextSibling);
    var range = document.createRange();
    range.setStartAfter(start);
    end.parentNode.insertBefore(range.createContextualFragment(html), end);
  };
  window.kassoraUpload = function (control, input) {
    var data = new FormData();
    for (var i = 0; i < input.files.length; i++) data.append("file", input.files[i]);
    return post("/$/upload?control=" + encodeURIComponent(control), data, null, true, null, true);
  };
})();
)js";
  return script;
}
