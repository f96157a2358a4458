/*
 * Builds a native window from a Style, with sizes converted from twips to pixels, and a drawing
 * surface over it, then draws its windowless labels onto that surface itself. RepaintLabels clears
 * the surface and draws each visible captioned label in list order, so later labels lie on top;
 * LabelAt searches the list from the end to match. RepaintBatch objects share one counter and one
 * list of waiting forms, so repaints asked for during a batch run once when the last batch ends.
 * Mouse and key events go to the designer when one is set, otherwise to labels and the form's
 * callbacks, each run through TryStep.
 */
#include "platform/runtime/form.h"

#include <algorithm>
#include <cmath>

#include "platform/base/errors.h"
#include "platform/gfx/scaling.h"
#include "platform/gfx/units.h"
#include "platform/os/backend.h"
#include "platform/runtime/focusrectangle.h"
#include "platform/runtime/msgbox.h"

namespace kv {

// The form is top-level exactly when the style has no parent window, and starts with a default
// font object of its own.
Form::Form(std::wstring name, const Style& style)
    : name_(std::move(name)),
      caption_(style.caption),
      clientWidth_(style.clientWidth),
      clientHeight_(style.clientHeight),
      topLevel_(style.parent == nullptr),
      font_(std::make_shared<kv::Font>()) {
  // Sized for where the window opens; one that opens on a display of its own resolution keeps that
  // size and lays out its contents there.
  const double tpp = TwipsPerPixelAt(style.parent ? style.parent->dpi() : backend::SystemDpi());
  WindowSpec shape;
  shape.topLevel = style.parent == nullptr;
  shape.parent = style.parent;
  shape.owner = style.owner;
  shape.text = style.caption;
  // Client sizes are stored in twips and converted here; at 15 twips per pixel, a 4500-twip width
  // gives 300 pixels.
  shape.width = ToPixels(style.clientWidth, tpp);
  shape.height = ToPixels(style.clientHeight, tpp);
  shape.centred = style.centred;
  shape.fixedBorder = style.fixedBorder;
  shape.minimizeBox = style.minimizeBox;
  shape.maximizeBox = style.maximizeBox;
  shape.iconResource = style.iconResource;
  shape.dialogKeys = style.dialogKeys;
  shape.menu = style.menu;
  // Set for every form, whatever the style says.
  shape.controlParent = true;
  // The form passes itself as the window's event target, so the On... overrides below receive its
  // input.
  window_ = CreateNativeWindow(shape, this);
  surface_ = std::make_unique<DrawingSurface>(*window_);
}

namespace {

// Counts the RepaintBatch objects alive, across all forms.
int g_batches = 0;
std::vector<Form*>& WaitingForms() {
  static std::vector<Form*> forms;
  return forms;
}

}  // namespace

// Leaves the waiting list, so a batch that ends later never repaints a destroyed form.
Form::~Form() {
  auto& waiting = WaitingForms();
  waiting.erase(std::remove(waiting.begin(), waiting.end(), this), waiting.end());
}

Form::RepaintBatch::RepaintBatch() { ++g_batches; }

Form::RepaintBatch::~RepaintBatch() {
  // Only the outermost batch repaints: with two nested batches, the first to end takes the count
  // from 2 to 1 and returns.
  if (--g_batches > 0) return;
  std::vector<Form*> forms;
  // Empties the shared list before repainting, so each waiting form repaints once and the next
  // batch starts empty.
  forms.swap(WaitingForms());
  for (Form* f : forms) TryStep([&] { f->RepaintLabels(); });
}

void Form::SetPicture(PictureRef picture) {
  picture_ = std::move(picture);
  // The picture is scaled for the window's current twips per pixel.
  surface_->SetPicture(PictureForDisplay(picture_, TwipsPerPixel()));
  RepaintLabels();
}

void Form::ApplyDpi() {
  const double tpp = TwipsPerPixel();
  if (!topLevel_) window_->SetBounds(0, 0, ToPixels(clientWidth_, tpp), ToPixels(clientHeight_, tpp));
  // The backdrop and label sizes are brought up to date before RepaintLabels, which draws over the
  // new backdrop with the new sizes.
  surface_->SetPicture(PictureForDisplay(picture_, tpp));
  for (auto& l : labels_)
    if (l->AutoSize()) l->Remeasure();
  for (UserControl* c : controls_) c->DisplayChanged();
  RepaintLabels();
  if (DisplayChanged) TryStep([&] { DisplayChanged(); });
}

void Form::SetBackColor(Colour colour) {
  surface_->SetBackColor(colour);
  RepaintLabels();
}

Label& Form::AddLabel(std::wstring name) {
  labels_.push_back(std::make_unique<Label>(std::move(name), this));
  return *labels_.back();
}

void Form::AddControl(UserControl& control) {
  controls_.push_back(&control);
  // The stable sort keeps equal TabIndex values in the order added: A(1), B(0), C(1) become B, A,
  // C.
  std::stable_sort(controls_.begin(), controls_.end(),
                   [](const UserControl* a, const UserControl* b) { return a->TabIndex < b->TabIndex; });
}

void Form::RepaintLabels() {
  // Inside a batch the form only queues itself, once however many times it asks.
  if (g_batches > 0) {
    auto& waiting = WaitingForms();
    if (std::find(waiting.begin(), waiting.end(), this) == waiting.end()) waiting.push_back(this);
    return;
  }
  surface_->Cls();
  const int dpi = surface_->Dpi();
  const double tpp = TwipsPerPixelAt(dpi);
  for (auto& l : labels_) {
    if (!l->Visible || l->Caption().empty()) continue;
    const int x = ToPixels(l->Left, tpp), y = ToPixels(l->Top, tpp);
    const int w = ToPixels(l->Width(), tpp), h = ToPixels(l->Height(), tpp);
    // A transparent label leaves the backdrop showing behind its text.
    if (!l->Transparent) surface_->pixels().FillRect(x, y, w, h, ResolveColour(l->BackColor()));
    window_->surface().DrawTextInBox(x, y, w, h, l->Caption(), *l->GetFont(), ResolveColour(l->ForeColor()),
                                     l->Alignment, l->WordWrap, dpi);
  }
  // The focus rectangle is drawn last, and only while the form's window has the focus.
  if (focusedLabel_ && hasFocus_ && focusedLabel_->Visible) DrawLabelFocus(*focusedLabel_);
  window_->Invalidate();
}

void Form::SetCaption(std::wstring caption) {
  caption_ = std::move(caption);
  window_->SetText(caption_);
  // Screen readers are told the window's name changed.
  window_->NotifyAccessible(AccessibleEvent::kNameChange, 0);
}

void Form::Show() {
  window_->SetVisible(true);
  // The first stop that can take the focus gets it; if none can, nothing is focused.
  for (const TabStop& stop : TabOrder())
    if (CanFocus(stop)) {
      Focus(stop);
      break;
    }
}

void Form::SetFont(FontRef font) {
  // A null font raises Object required before anything changes.
  if (!font) Raise(kErrObjectRequired);
  font_ = std::move(font);
  for (UserControl* c : controls_) c->AmbientChanged(L"Font");
}

void Form::MoveFocus(UserControl& from, bool forward) { MoveFocusFrom({&from, nullptr}, forward); }

Label* Form::LabelAt(int x, int y) {
  const double tpp = TwipsPerPixel();
  // Searched from the end, so the label drawn last wins; bounds are half-open, so a label at 10 px
  // with width 20 covers x 10 to 29.
  for (auto it = labels_.rbegin(); it != labels_.rend(); ++it) {
    Label& l = **it;
    if (!l.Visible) continue;
    const int lx = ToPixels(l.Left, tpp), ly = ToPixels(l.Top, tpp);
    if (x >= lx && y >= ly && x < lx + ToPixels(l.Width(), tpp) && y < ly + ToPixels(l.Height(), tpp)) return &l;
  }
  return nullptr;
}

void Form::OnMouseDown(int button, int shift, int x, int y) {
  // The designer also gets presses that hit no label, with a null label.
  if (designer_) {
    Label* label = LabelAt(x, y);
    TryStep([&] { designer_->DesignMouseDown(nullptr, label, button, shift, x, y); });
    return;
  }
  // Only a left press remembers a label; any other button forgets one.
  pressedLabel_ = button == kButtonLeft ? LabelAt(x, y) : nullptr;
}

void Form::OnMouseUp(int button, int, int x, int y) {
  Label* pressed = pressedLabel_;
  pressedLabel_ = nullptr;
  // Click runs only when the left button is released over the same label it was pressed on.
  if (button == kButtonLeft && pressed && LabelAt(x, y) == pressed && pressed->Click) TryStep(pressed->Click);
}

CursorKind Form::OnCursorQuery(int x, int y) {
  if (designer_) return CursorKind::kDefault;
  Label* l = LabelAt(x, y);
  return l ? l->MousePointer : CursorKind::kDefault;
}

bool Form::OnCloseRequest() {
  bool close = true;
  // With no QueryUnload handler the window closes.
  if (QueryUnload) TryStep([&] { close = QueryUnload(); });
  if (close && closeEndsProgram) backend::QuitMessageLoop();
  return close;
}

void Form::OnMenu(int id) {
  if (MenuClick) TryStep([&] { MenuClick(id); });
}

void Form::OnKeyDown(int keyCode, int shift) {
  if (designer_) {
    TryStep([&] { designer_->DesignKeyDown(keyCode, shift); });
    return;
  }
  // Tab, Enter and Space used by a focused link label never reach KeyDown.
  if (KeyForLinks(keyCode, shift)) return;
  if (KeyDown) TryStep([&] { KeyDown(keyCode, shift); });
}

}  // namespace kv
