/*
 * Maps ids to functions that build frames, in one catalog for the process. New looks the id up,
 * builds the frame for its owner, and only then places it and stamps it with the id.
 */
#include "Frame.Factory.IW.h"

#include "Common.IW.h"
#include "Registry.IW.h"

namespace {
TIWRegistry<TIWFrameClass> Catalog;
}

void TIWFrameFactory::Register(const std::vector<std::string>& aIDs, const std::vector<TIWFrameClass>& aFrames) {
  IWAssert(aIDs.size() == aFrames.size(), "Frame.Factory.IW", "ids and frame classes differ in number");
  Catalog.Register(aIDs, aFrames);
}

void TIWFrameFactory::UnRegister(const std::vector<std::string>& aIDs) { Catalog.UnRegister(aIDs); }

std::unique_ptr<TFrame> TIWFrameFactory::New(const std::string& aID, TWebComponent* aOwner, TWebControl* aParent) {
  const TIWFrameClass* frameClass = Catalog.Find(aID);
  if (!frameClass) throw std::runtime_error("Frame class (" + aID + ") not found.");
  std::unique_ptr<TFrame> frame = (*frameClass)(aOwner);
  // The parent is set after construction, so a frame's constructor cannot rely on it.
  frame->SetParent(aParent);
  frame->HelpType = THelpType::Keyword;
  frame->HelpKeyword = aID;
  return frame;
}

void TIWFrameFactory::ReleaseCatalog() { Catalog.Release(); }
