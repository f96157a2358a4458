#include "designer/designer.h"

#include <algorithm>
#include <cmath>
#include <cwctype>

#include "platform/os/backend.h"
#include "platform/base/errors.h"
#include "platform/gfx/paths.h"
#include "platform/base/text.h"
#include "platform/gfx/units.h"

namespace kv {

namespace {

constexpr wchar_t kTitleSuffix[] = L" - Kelvane Designer";
constexpr Colour kMarkColour = Rgb(0, 0, 128);
// The selection frame lies this many pixels outside the control; its handles are squares this wide.
constexpr int kFrameGap = 2, kHandleSize = 5;

// Names in form data are outside input: a picture is read, and written, only as a plain file name
// inside the form's own folders.
bool PlainFileName(const std::wstring& name) {
  return !name.empty() && name != L"." && name != L".." && name.find_first_of(L"\\/:") == std::wstring::npos;
}

// A control's name as part of a file name: letters, digits and underscores only.
std::wstring FileStem(const std::wstring& name) {
  std::wstring stem;
  for (wchar_t c : name) stem.push_back(std::iswalnum(c) || c == L'_' ? c : L'_');
  return stem.empty() ? L"control" : stem;
}

// Puts the staged pictures (each written as "<path>.new") and then the form data in place. A file
// the old form may name is kept as "<path>.old" until the form data is in place, and put back if
// anything fails, so a failed save leaves the form and every picture as they were.
void CommitSave(const std::vector<std::wstring>& pictures, const std::wstring& form) {
  struct Placed {
    std::wstring path;
    bool hadOld;
  };
  std::vector<Placed> placed;
  try {
    for (const std::wstring& p : pictures) {
      const bool hadOld = backend::FileExists(p);
      if (hadOld) backend::MoveFileReplacing(p, p + L".old");
      placed.push_back({p, hadOld});
      backend::MoveFileReplacing(p + L".new", p);
    }
    backend::MoveFileReplacing(form + L".new", form);
  } catch (...) {
    for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
      const std::wstring& p = it->path;
      if (it->hadOld)
        TryStep([&] { backend::MoveFileReplacing(p + L".old", p); });
      else
        TryStep([&] { backend::DeleteFileAt(p); });
    }
    for (const std::wstring& p : pictures) TryStep([&] { backend::DeleteFileAt(p + L".new"); });
    TryStep([&] { backend::DeleteFileAt(form + L".new"); });
    throw;
  }
  for (const Placed& p : placed)
    if (p.hadOld) TryStep([&] { backend::DeleteFileAt(p.path + L".old"); });
}

// A size in twips as the form keeps a control's extent, in HIMETRIC (1440 twips, 2540 HIMETRIC an inch).
double TwipsToHimetric(double twips) { return twips * 2540.0 / 1440.0; }

Variant Twips(double v) {
  if (v == std::floor(v) && std::abs(v) < 2147483647.0) return Variant(static_cast<int32_t>(v));
  return Variant(v);
}

}  // namespace

// One line of a selection frame, or one handle: a small window above the controls.
class Designer::MarkWindow : public WindowEvents {
 public:
  MarkWindow(Designer& designer, NativeWindow& parent, Item item, const Mark& m) : designer_(designer), item_(item) {
    WindowSpec shape;
    shape.parent = &parent;
    shape.x = m.x;
    shape.y = m.y;
    shape.width = m.w;
    shape.height = m.h;
    window_ = CreateNativeWindow(shape, this);
    window_->surface().pixels()->Fill(kMarkColour);
    window_->BringToTop();
    window_->Invalidate();
  }
  void OnMouseDown(int, int shift, int, int) override { designer_.Select(item_, (shift & kCtrlKey) != 0); }
  void Hide() { window_->SetVisible(false); }

 private:
  Designer& designer_;
  Item item_;
  std::unique_ptr<NativeWindow> window_;
};

Designer::Designer(const std::wstring& path) : path_(path), folder_(FolderOf(path)) {
  pictureFolder_ = backend::FolderExists(JoinPath(folder_, L"images")) ? JoinPath(folder_, L"images") : folder_;
  const std::vector<uint8_t> bytes = backend::ReadWholeFile(path);
  doc_ = std::make_unique<FormDocument>(std::string(bytes.begin(), bytes.end()), [this](const std::wstring& name) {
    if (!PlainFileName(name)) Raise(kErrFileNotFound);
    const std::wstring inImages = JoinPath(JoinPath(folder_, L"images"), name);
    return backend::ReadWholeFile(backend::FileExists(inImages) ? inImages : JoinPath(folder_, name));
  });

  const FormObject& root = doc_->root();
  Form::Style style;
  style.caption = FileNameOf(path_) + kTitleSuffix;
  style.clientWidth = root.props.ReadProperty(L"ClientWidth", Variant(kDefaultClientWidth)).ToDouble();
  style.clientHeight = root.props.ReadProperty(L"ClientHeight", Variant(kDefaultClientHeight)).ToDouble();
  style.iconResource = L"KELVANE";
  style.maximizeBox = false;
  style.menu = {
      {L"&File", 0, {{L"&Save\tCtrl+S", kMenuSave, {}}, {L"", 0, {}}, {L"E&xit", kMenuExit, {}}}},
      {L"&Format", 0, {{L"&Styles...\tF4", kMenuStyles, {}}}},
  };
  window_ = std::make_unique<Form>(L"KelvaneDesigner", style);
  window_->QueryUnload = [this] { return QueryClose(); };
  window_->KeyDown = [this](int key, int shift) { DesignKeyDown(key, shift); };
  window_->MenuClick = [this](int id) {
    switch (id) {
      case kMenuSave: Save(); break;
      case kMenuExit: window_->window().RequestClose(); break;
      case kMenuStyles: RunStylePage(); break;
      default: break;
    }
  };
  form_ = BuildSavedForm(root, &window_->window());
  form_.form->SetDesigner(this);
  window_->DisplayChanged = [this] {
    form_.form->ApplyDpi();
    ShowMarks();
  };
  window_->Show();
  form_.form->window().SetFocus();
}

Designer::~Designer() {
  marks_.clear();
  if (form_.form) form_.form->SetDesigner(nullptr);
}

void Designer::SetDirty(bool dirty) {
  if (dirty_ == dirty) return;
  dirty_ = dirty;
  UpdateTitle();
}

void Designer::UpdateTitle() { window_->SetCaption(FileNameOf(path_) + (dirty_ ? L"*" : L"") + kTitleSuffix); }

// ---------------------------------------------------------------- selection

void Designer::Select(const Item& item, bool add) {
  const bool none = !item.button && !item.label;
  if (!add) {
    selection_.clear();
    if (!none) selection_.push_back(item);
  } else if (!none) {
    auto it = std::find(selection_.begin(), selection_.end(), item);
    if (it == selection_.end())
      selection_.push_back(item);
    else
      selection_.erase(it);
  }
  ShowMarks();
}

std::vector<Designer::Mark> Designer::Marks() const {
  std::vector<Mark> marks;
  const double tpp = form_.form->TwipsPerPixel();
  for (const Item& item : selection_) {
    int x, y, w, h;
    if (item.button) {
      x = ToPixels(item.button->Left(), tpp);
      y = ToPixels(item.button->Top(), tpp);
      w = ToPixels(item.button->Width(), tpp);
      h = ToPixels(item.button->Height(), tpp);
    } else {
      x = ToPixels(item.label->Left, tpp);
      y = ToPixels(item.label->Top, tpp);
      w = ToPixels(item.label->Width(), tpp);
      h = ToPixels(item.label->Height(), tpp);
    }
    // A frame outside the control, handles at its corners and the middles of its sides.
    const int fx = x - kFrameGap, fy = y - kFrameGap, fw = w + 2 * kFrameGap, fh = h + 2 * kFrameGap;
    marks.push_back({fx, fy, fw, 1});
    marks.push_back({fx, fy + fh - 1, fw, 1});
    marks.push_back({fx, fy, 1, fh});
    marks.push_back({fx + fw - 1, fy, 1, fh});
    for (int cx : {fx, fx + fw / 2, fx + fw - 1})
      for (int cy : {fy, fy + fh / 2, fy + fh - 1})
        if (cx != fx + fw / 2 || cy != fy + fh / 2)
          marks.push_back({cx - kHandleSize / 2, cy - kHandleSize / 2, kHandleSize, kHandleSize});
  }
  return marks;
}

void Designer::ShowMarks() {
  // A mark may be the window whose click is being handled: it goes at the next change instead.
  retired_ = std::move(marks_);
  marks_.clear();
  for (auto& m : retired_) m->Hide();
  const std::vector<Mark> marks = Marks();
  size_t perItem = selection_.empty() ? 0 : marks.size() / selection_.size();
  for (size_t i = 0; i < marks.size(); ++i)
    marks_.push_back(std::make_unique<MarkWindow>(*this, form_.form->window(), selection_[i / perItem], marks[i]));
}

// ---------------------------------------------------------------- input

void Designer::DesignMouseDown(UserControl* control, Label* label, int button, int shift, int, int) {
  if (button != kButtonLeft) return;
  Item item;
  item.button = dynamic_cast<SkinnedButton*>(control);
  item.label = item.button ? nullptr : label;
  Select(item, (shift & kCtrlKey) != 0);
  form_.form->window().SetFocus();
}

void Designer::DesignKeyDown(int keyCode, int shift) {
  if (shift & kAltKey) return;  // Alt+F4 closes, the menu keys open menus
  const bool ctrl = (shift & kCtrlKey) != 0, shifted = (shift & kShiftKey) != 0;
  switch (keyCode) {
    case kKeyLeft: Nudge(-1, 0, shifted); break;
    case kKeyRight: Nudge(1, 0, shifted); break;
    case kKeyUp: Nudge(0, -1, shifted); break;
    case kKeyDown: Nudge(0, 1, shifted); break;
    case kKeyF4: RunStylePage(); break;
    case 'S':
      if (ctrl) Save();
      break;
    default: break;
  }
}

// One pixel at 96 dpi at a time (15 twips, so the form data stays on that grid at any display):
// arrows move the selection, Shift with them resizes it (never below that).
void Designer::Nudge(int dx, int dy, bool resize) {
  if (selection_.empty()) return;
  const double sx = dx * kTwipsPerPixel, sy = dy * kTwipsPerPixel;
  for (const Item& item : selection_) {
    if (SkinnedButton* b = item.button) {
      if (resize)
        b->Move(b->Left(), b->Top(), std::max<double>(kTwipsPerPixel, b->Width() + sx),
                std::max<double>(kTwipsPerPixel, b->Height() + sy));
      else
        b->Move(b->Left() + sx, b->Top() + sy, b->Width(), b->Height());
    } else if (Label* l = item.label) {
      if (resize)
        l->Move(l->Left, l->Top, std::max<double>(kTwipsPerPixel, l->Width() + sx),
                std::max<double>(kTwipsPerPixel, l->Height() + sy));
      else
        l->Move(l->Left + sx, l->Top + sy, l->Width(), l->Height());
    }
  }
  form_.form->RepaintLabels();
  ShowMarks();
  SetDirty(true);
}

// ---------------------------------------------------------------- the style page

std::unique_ptr<StylePage> Designer::ShowStylePage() {
  std::vector<UserControl*> buttons;
  for (const Item& item : selection_)
    if (item.button) buttons.push_back(item.button);
  auto page = std::make_unique<StylePage>(buttons, &window_->window());
  window_->window().SetEnabled(false);
  page->Show();
  return page;
}

void Designer::EndStylePage(std::unique_ptr<StylePage> page) {
  window_->window().SetEnabled(true);
  page.reset();
  ShowMarks();  // a button the page re-cut may have grown
  form_.form->window().SetFocus();
}

void Designer::RunStylePage() {
  std::unique_ptr<StylePage> page;
  // The designer window comes back however the page ends, an error in its loop included.
  Finally end([&] {
    if (page)
      EndStylePage(std::move(page));
    else
      window_->window().SetEnabled(true);
  });
  page = ShowStylePage();
  StylePage* shown = page.get();
  backend::RunMessageLoopUntil([shown] { return !shown->window().alive(); });
}

// ---------------------------------------------------------------- saving

std::wstring Designer::StagePicture(const std::wstring& objectName, const std::wstring& key,
                                    const std::vector<uint8_t>& bytes, std::vector<std::wstring>& staged) {
  std::wstring suffix = key;
  for (int n = 1; n <= kStateImages; ++n)
    if (KeysEqual(key, L"PicState" + std::to_wstring(n))) suffix = std::to_wstring(n);
  if (KeysEqual(key, L"BtnPicture")) suffix = L"picture";
  const std::wstring name = FileStem(objectName) + L"_" + FileStem(suffix) + PictureFileExtension(bytes);
  const std::wstring path = JoinPath(pictureFolder_, name);
  backend::WriteWholeFile(path + L".new", bytes);
  if (std::find(staged.begin(), staged.end(), path) == staged.end()) staged.push_back(path);
  return name;
}

bool Designer::Save() {
  std::vector<std::wstring> staged;
  // The document learns the new picture names as it goes: a failed save takes them back, so the
  // next one writes the pictures again.
  const FormDocument before = *doc_;
  try {
    auto save = [&](const std::wstring& object, const std::wstring& key, const std::vector<uint8_t>& bytes) {
      return StagePicture(object, key, bytes, staged);
    };
    for (const auto& b : form_.buttons) {
      PropertyBag bag;
      b->WriteProperties(bag);
      doc_->Update(b->name(), bag, SkinnedButton::SavedKeys(), save);
      // Where the form keeps the control: its place and size, and its extent in HIMETRIC.
      PropertyBag place;
      place.WriteProperty(L"_extentx", Variant(CLng(TwipsToHimetric(b->Width()))));
      place.WriteProperty(L"_extenty", Variant(CLng(TwipsToHimetric(b->Height()))));
      place.WriteProperty(L"Left", Twips(b->Left()));
      place.WriteProperty(L"Top", Twips(b->Top()));
      place.WriteProperty(L"Width", Twips(b->Width()));
      place.WriteProperty(L"Height", Twips(b->Height()));
      doc_->Update(b->name(), place, {}, save);
    }
    for (Label* l : form_.labels) {
      PropertyBag place;
      place.WriteProperty(L"Left", Twips(l->Left));
      place.WriteProperty(L"Top", Twips(l->Top));
      place.WriteProperty(L"Width", Twips(l->Width()));
      place.WriteProperty(L"Height", Twips(l->Height()));
      doc_->Update(l->name(), place, {}, save);
    }
    // New files first, then in place of the old ones: a failed write never leaves half a form.
    const std::string text = doc_->Text();
    backend::WriteWholeFile(path_ + L".new", std::vector<uint8_t>(text.begin(), text.end()));
    CommitSave(staged, path_);
  } catch (const RuntimeError& e) {
    *doc_ = before;
    for (const std::wstring& p : staged) TryStep([&] { backend::DeleteFileAt(p + L".new"); });
    TryStep([&] { backend::DeleteFileAt(path_ + L".new"); });
    MsgBox(L"Cannot save " + FileNameOf(path_) + L":\r\n" + e.description(), kMbCritical);
    return false;
  }
  SetDirty(false);
  return true;
}

bool Designer::QueryClose() {
  if (!dirty_) return true;
  const int answer = MsgBox(L"Save the changes to " + FileNameOf(path_) + L"?", kMbYesNoCancel + kMbQuestion);
  if (answer == kAnswerYes) return Save();
  return answer == kAnswerNo;
}

// ---------------------------------------------------------------- entry

int KelvaneDesignerMain(const std::vector<std::wstring>& arguments) {
  app::SetTitle(L"Kelvane");
  std::wstring path = arguments.empty() ? L"" : arguments.front();
  if (path.empty()) path = backend::ShowOpenDialog(L"Open form", {L"Form data (*.frm)", L"*.frm"});
  if (path.empty()) return 0;
  std::unique_ptr<Designer> designer;
  try {
    designer = std::make_unique<Designer>(path);
  } catch (const RuntimeError& e) {
    MsgBox(L"Cannot open " + path + L":\r\n" + e.description(), kMbCritical);
    return 1;
  } catch (const std::exception& e) {
    MsgBox(L"Cannot open " + path + L":\r\n" + FromUtf8(e.what()), kMbCritical);
    return 1;
  }
  return backend::RunMessageLoop();
}

}  // namespace kv
