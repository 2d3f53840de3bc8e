#pragma once

#include "WebContent.h"
#include "WebControl.h"

#include <cstddef>
#include <string>
#include <vector>

// The small controls pages are made of.

class TIWButton : public TIWCustomControl {
public:
  using TIWCustomControl::TIWCustomControl;
  std::string Caption;
  // The button's content as HTML (an icon); when set it is written in place of the caption.
  std::string ContentHTML;

protected:
  std::unique_ptr<TIWHTMLTag> RenderTag() override;
};

class TIWLabel : public TIWCustomControl {
public:
  using TIWCustomControl::TIWCustomControl;
  std::string Caption;
  // The caption is program markup written as it stands, not text.
  bool RawText = false;

protected:
  std::unique_ptr<TIWHTMLTag> RenderTag() override;
};

// A one-line text input; "value" of a change event becomes its text.
class TIWEdit : public TIWCustomControl {
public:
  using TIWCustomControl::TIWCustomControl;
  std::string Text;
  std::string Placeholder;
  // Typing allowed; off renders the input read-only.
  bool Editable = true;
  void TakeBrowserValue(const TIWParams& params) override;

protected:
  std::unique_ptr<TIWHTMLTag> RenderTag() override;
};

// A multi-line text input.
class TIWMemo : public TIWCustomControl {
public:
  using TIWCustomControl::TIWCustomControl;
  std::string Text;  // lines separated by "\n"
  bool Editable = true;
  void TakeBrowserValue(const TIWParams& params) override;

protected:
  std::unique_ptr<TIWHTMLTag> RenderTag() override;
};

// A check box (or, with Radio, a radio button) and its caption: the control's element holds an
// "input" element and a "label".
class TIWCheckBox : public TIWCustomControl {
public:
  using TIWCustomControl::TIWCustomControl;
  std::string Caption;
  bool Checked = false;
  void TakeBrowserValue(const TIWParams& params) override;

protected:
  std::unique_ptr<TIWHTMLTag> RenderTag() override;
  std::string ChangeValueScript() const override { return "event.target.checked"; }
  virtual const char* InputType() const { return "checkbox"; }
};

class TIWRadioButton : public TIWCheckBox {
public:
  using TIWCheckBox::TIWCheckBox;
  // Radio buttons of one group share it.
  std::string Group;

protected:
  std::unique_ptr<TIWHTMLTag> RenderTag() override;
  const char* InputType() const override { return "radio"; }
};

// An image by address, or by its bytes written into the page as a data address.
class TIWImage : public TIWCustomControl {
public:
  using TIWCustomControl::TIWCustomControl;
  std::string ImageFile;
  std::string Bytes;
  std::string ContentType = "image/png";
  std::string AltText;

protected:
  std::unique_ptr<TIWHTMLTag> RenderTag() override;
};

// A region holding other controls (those whose parent it is), laid out by its layout manager or,
// without one, one after another.
class TIWRegion : public TIWCustomControl {
public:
  using TIWCustomControl::TIWCustomControl;
  ILayoutManager* LayoutMgr = nullptr;
  std::vector<TIWCustomControl*> ChildControls() const;

protected:
  std::unique_ptr<TIWHTMLTag> RenderTag() override;
};

// Lets the user send files; their content stays in memory (Files) until the page takes it. The
// upload goes to the server as soon as files are chosen; OnAsyncUploadCompleted then runs.
class TIWFileUploader : public TIWCustomControl {
public:
  using TIWCustomControl::TIWCustomControl;
  bool Multiple = false;
  // Accepted types for the browser's file chooser ("image/*", ".pdf").
  std::string Accept;
  std::vector<TUploadedFile> Files;
  TIWAsyncEvent OnAsyncUploadCompleted;

protected:
  std::unique_ptr<TIWHTMLTag> RenderTag() override;
};

// Lays the controls of one parent out in creation order, leaving out the embedded ones.
std::string RenderControlsInOrder(const std::vector<TIWCustomControl*>& controls);
