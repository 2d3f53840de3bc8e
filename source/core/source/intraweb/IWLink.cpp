/*
 * Writes the label as an anchor with the button role; its caption is markup only when RawText is
 * set.
 */
#include "IWLink.h"

std::unique_ptr<TIWHTMLTag> TIWLink::RenderTag() {
  auto tag = std::make_unique<TIWHTMLTag>("a");
  tag->AddStringParam("href", "#");
  tag->AddStringParam("role", "button");
  if (RawText)
    tag->AddRawHTML(Caption);
  else
    tag->AddText(Caption);
  return tag;
}
