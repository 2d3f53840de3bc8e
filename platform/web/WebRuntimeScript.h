#pragma once

#include <string>

// The browser side of the web layer, loaded by every page: ajaxCall(name, params, async,
// onResponse, lock) posts a named callback with the session's anti-forgery token, runs the script
// the answer carries and hands its response text to onResponse (and returns it when async is
// false); kassoraUpload(control, input) sends a file input's files the same way. An answer saying
// the session has expired replaces the page with the error page the server sent.
const std::string& KassoraRuntimeScript();
