// Keyboard and assistive technology on forms: the Tab order with link labels, their focus
// rectangle, Enter and Space on them, and the descriptions screen readers are given.
#include <algorithm>

#include "platform/base/errors.h"
#include "platform/runtime/forms.h"
#include "platform/runtime/keys.h"
#include "platform/gfx/units.h"

namespace kv {

namespace {

bool Inside(int x, int y, int left, int top, int width, int height) {
  return x >= left && y >= top && x < left + width && y < top + height;
}

}  // namespace

// Draws a dotted one-pixel frame by flipping the low 24 bits of each frame pixel whose x + y is
// even, skipping pixels outside the buffer. Drawing the same frame again over unchanged pixels
// restores them.
void DrawFocusRectangle(PixelBuffer& px, int x, int y, int width, int height) {
  if (width <= 0 || height <= 0) return;
  auto dot = [&](int xx, int yy) {
    if (((xx + yy) & 1) == 0 && px.Contains(xx, yy)) px.Set(xx, yy, px.Get(xx, yy) ^ 0xFFFFFFu);
  };
  // Top and bottom rows. A height of 1 draws only the top row, so no pixel is flipped twice, which
  // would cancel it out.
  for (int i = x; i < x + width; ++i) {
    dot(i, y);
    if (height > 1) dot(i, y + height - 1);
  }
  // The sides skip the corner rows already drawn. A width of 1 draws a single column for the same
  // reason.
  for (int j = y + 1; j < y + height - 1; ++j) {
    dot(x, j);
    if (width > 1) dot(x + width - 1, j);
  }
}

// ---------------------------------------------------------------- Label

void Label::SetAccessibleName(std::wstring name) {
  // The owning form, when there is one, announces the new name under the label's accessible child
  // index.
  accessibleName_ = std::move(name);
  if (form_) form_->LabelNameChanged(*this);
}

// ---------------------------------------------------------------- UserControl

void UserControl::SetAccessibleName(std::wstring name) {
  accessibleName_ = std::move(name);
  NotifyAccessible(AccessibleEvent::kNameChange);
}

// The child argument is ignored. The position stays at its default, and Form::Describe adds the
// control's place in the form.
AccessibleInfo UserControl::Describe(int) {
  AccessibleInfo info;
  info.name = accessibleName_;
  if (TabStop) info.state |= kAccFocusable;
  if (hasFocus_) info.state |= kAccFocused;
  if (!Enabled()) info.state |= kAccUnavailable;
  if (!visible_) info.state |= kAccInvisible;
  info.width = window_->width();
  info.height = window_->height();
  return info;
}

// Announces a state change only when the state bits differ from the ones last announced, so
// repeated calls with nothing changed stay silent.
void UserControl::AccessibleStateMayHaveChanged() {
  TryStep([&] {
    const uint32_t state = Describe(0).state;
    if (state == announcedState_) return;
    announcedState_ = state;
    NotifyAccessible(AccessibleEvent::kStateChange);
  });
}

void UserControl::TakeFocus(int) {
  if (Enabled() && visible_) SetFocus();
}

// ---------------------------------------------------------------- Form: Tab order and links

std::vector<Form::TabStop> Form::TabOrder() const {
  // Every control is listed whatever its TabStop, because CanFocus filters later. Labels are
  // listed only when they are tab stops. The stable sort keeps equal TabIndex values in insertion
  // order: controls first, then labels.
  std::vector<TabStop> stops;
  for (UserControl* c : controls_) stops.push_back({c, nullptr});
  for (const auto& l : labels_)
    if (l->TabStop) stops.push_back({nullptr, l.get()});
  std::stable_sort(stops.begin(), stops.end(), [](const TabStop& a, const TabStop& b) {
    return (a.control ? a.control->TabIndex : a.label->TabIndex) <
           (b.control ? b.control->TabIndex : b.label->TabIndex);
  });
  return stops;
}

bool Form::CanFocus(const TabStop& stop) const {
  if (stop.control) return stop.control->TabStop && stop.control->Enabled() && stop.control->Visible();
  return stop.label && stop.label->TabStop && stop.label->Visible;
}

void Form::Focus(const TabStop& stop) {
  if (stop.control)
    stop.control->SetFocus();
  else if (stop.label)
    FocusLabel(*stop.label);
}

// Example with three focusable stops: from index 2 forward gives (2 + 1) % 3 = 0, and from index 0
// backward gives (0 + 3 - 1) % 3 = 2. A stop that is not in the list, such as no label, starts at
// either end.
void Form::MoveFocusFrom(const TabStop& from, bool forward) {
  std::vector<TabStop> stops;
  for (const TabStop& s : TabOrder())
    if (CanFocus(s)) stops.push_back(s);
  if (stops.empty()) return;
  const size_t n = stops.size();
  size_t i = n;  // not a stop itself: forward starts at the first, backward at the last
  for (size_t k = 0; k < n; ++k)
    if (stops[k].control == from.control && stops[k].label == from.label) i = k;
  const size_t next = i == n ? (forward ? 0 : n - 1) : forward ? (i + 1) % n : (i + n - 1) % n;
  // After this, focus rectangles are shown, because the user has moved the focus with the
  // keyboard.
  focusCues_ = true;
  Focus(stops[next]);
}

// While the form window lacks the focus, the label is only recorded and the window is asked for
// the focus. Refocusing the same label does nothing; otherwise the old label gets a state change
// and the new one gets focus and state events.
void Form::FocusLabel(Label& label) {
  Label* before = focusedLabel_;
  focusedLabel_ = &label;
  if (!hasFocus_) {
    window_->SetFocus();  // the focus handler draws and announces it
    return;
  }
  if (before == &label) return;
  RepaintLabels();
  if (before) window_->NotifyAccessible(AccessibleEvent::kStateChange, ChildIndex({nullptr, before}));
  const int child = ChildIndex({nullptr, &label});
  window_->NotifyAccessible(AccessibleEvent::kFocus, child);
  window_->NotifyAccessible(AccessibleEvent::kStateChange, child);
}

// A control taking the focus clears any label focus, so only one focus is drawn and announced.
void Form::ControlFocused(UserControl&) { DropLabelFocus(); }

void Form::DropLabelFocus() {
  if (!focusedLabel_) return;
  Label* before = focusedLabel_;
  focusedLabel_ = nullptr;
  if (hasFocus_) RepaintLabels();
  window_->NotifyAccessible(AccessibleEvent::kStateChange, ChildIndex({nullptr, before}));
}

// With no focused label, the form itself (child 0) is announced on gaining focus. Otherwise the
// labels are repainted and the label's child gets the events, a state change on loss too.
void Form::OnFocusChanged(bool gained) {
  hasFocus_ = gained;
  if (!focusedLabel_) {
    if (gained) window_->NotifyAccessible(AccessibleEvent::kFocus, 0);
    return;
  }
  RepaintLabels();
  const int child = ChildIndex({nullptr, focusedLabel_});
  if (gained) window_->NotifyAccessible(AccessibleEvent::kFocus, child);
  window_->NotifyAccessible(AccessibleEvent::kStateChange, child);
}

bool Form::KeyForLinks(int keyCode, int shift) {
  // Tab without Ctrl or Alt is taken only when some stop can take the focus, and Shift reverses
  // the direction. With no focused label, the move starts from either end of the order.
  if (keyCode == kKeyTab && (shift & (kCtrlKey | kAltKey)) == 0) {
    const std::vector<TabStop> order = TabOrder();
    if (std::none_of(order.begin(), order.end(), [&](const TabStop& s) { return CanFocus(s); })) return false;
    MoveFocusFrom({nullptr, focusedLabel_}, (shift & kShiftKey) == 0);
    return true;
  }
  // Enter and Space click the focused label only while the form window holds the focus. A true
  // result means the key was used here.
  if ((keyCode == kKeyReturn || keyCode == kKeySpace) && focusedLabel_ && hasFocus_) {
    ClickLabel(*focusedLabel_);
    return true;
  }
  return false;
}

void Form::ClickLabel(Label& label) {
  if (label.Click) TryStep([&] { label.Click(); });
}

// Around the text as drawn (top-aligned in the label's box), or the whole box of a label without
// a single line of text to frame.
void Form::DrawLabelFocus(const Label& l) {
  // Example: a centred label 100 px wide with 40 px of text gives x += 30, then x - 2 and w = 44.
  // The height is the text height plus 2, capped at the box height. Wrapped or empty captions
  // frame the whole box.
  const int dpi = surface_->Dpi();
  const double tpp = TwipsPerPixelAt(dpi);
  int x = ToPixels(l.Left, tpp), y = ToPixels(l.Top, tpp), w = ToPixels(l.Width(), tpp), h = ToPixels(l.Height(), tpp);
  if (!l.Caption().empty() && !l.WordWrap) {
    const TextExtent e = MeasureText(*l.GetFont(), l.Caption(), dpi);
    const int tw = std::min(e.width, w);
    x += l.Alignment == kAlignCenter ? (w - tw) / 2 : l.Alignment == kAlignRight ? w - tw : 0;
    x -= 2;
    w = tw + 4;
    h = std::min(e.height + 2, h);
  }
  DrawFocusRectangle(surface_->pixels(), x, y, w, h);
}

void Form::LabelNameChanged(Label& label) {
  // An index of 0 means the label is not an accessible child, for instance because it is hidden,
  // so nothing is announced.
  if (const int child = ChildIndex({nullptr, &label})) window_->NotifyAccessible(AccessibleEvent::kNameChange, child);
}

void Form::OnSystemSettingsChanged() {
  RepaintLabels();
  for (UserControl* c : controls_) c->AmbientChanged(L"SystemColors");
}

// ---------------------------------------------------------------- Form: assistive technology

std::vector<Form::TabStop> Form::AccessibleChildren() const {
  // Children come in tab order first, with visible tab-stop labels, then the other visible labels
  // that have a caption or a Click handler. A child's index is its position here plus one, and 0
  // is the form. The indices shift when visibility changes, so every method here rebuilds the
  // list.
  std::vector<TabStop> list;
  for (const TabStop& s : TabOrder())
    if (s.control || s.label->Visible) list.push_back(s);
  for (const auto& l : labels_)
    if (!l->TabStop && l->Visible && (!l->Caption().empty() || l->Click)) list.push_back({nullptr, l.get()});
  return list;
}

int Form::ChildIndex(const TabStop& stop) const {
  const std::vector<TabStop> list = AccessibleChildren();
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].control == stop.control && list[i].label == stop.label) return static_cast<int>(i) + 1;
  return 0;
}

int Form::AccessibleChildCount() { return static_cast<int>(AccessibleChildren().size()); }

// Returns the control's window handle, or 0 for labels and out-of-range indices.
uint32_t Form::AccessibleChildWindow(int child) {
  const std::vector<TabStop> list = AccessibleChildren();
  if (child < 1 || child > static_cast<int>(list.size())) return 0;
  const TabStop& s = list[static_cast<size_t>(child) - 1];
  return s.control ? s.control->hWnd() : 0;
}

// For child 0, the form is described as focused only while it holds the focus with no label
// focused. An out-of-range index gives an empty description.
AccessibleInfo Form::Describe(int child) {
  AccessibleInfo info;
  if (child == 0) {
    info.name = caption_;
    info.state = kAccFocusable;
    if (hasFocus_ && !focusedLabel_) info.state |= kAccFocused;
    info.width = window_->width();
    info.height = window_->height();
    return info;
  }
  const std::vector<TabStop> list = AccessibleChildren();
  if (child < 0 || child > static_cast<int>(list.size())) return info;
  const TabStop& s = list[static_cast<size_t>(child) - 1];
  const double tpp = TwipsPerPixel();
  if (s.control) {
    // The control's own description, moved by its Left and Top, which are converted from twips to
    // the form's pixels.
    info = s.control->Describe(0);
    info.x += ToPixels(s.control->Left(), tpp);
    info.y += ToPixels(s.control->Top(), tpp);
    return info;
  }
  const Label& l = *s.label;
  // A label is described as a link when it is clickable or a tab stop; otherwise it is read-only
  // static text. Its name falls back to its caption.
  info.name = l.AccessibleName().empty() ? l.Caption() : l.AccessibleName();
  info.x = ToPixels(l.Left, tpp);
  info.y = ToPixels(l.Top, tpp);
  info.width = ToPixels(l.Width(), tpp);
  info.height = ToPixels(l.Height(), tpp);
  if (l.Click || l.TabStop) {
    info.role = AccessibleRole::kLink;
    info.state = kAccLinked;
    if (l.TabStop) info.state |= kAccFocusable;
    if (focusedLabel_ == &l && hasFocus_) info.state |= kAccFocused;
    if (l.Click) info.defaultAction = L"Jump";
  } else {
    info.role = AccessibleRole::kStaticText;
    info.state = kAccReadOnly;
  }
  return info;
}

// Controls are scanned from the last child back, so a later child wins where two overlap. Labels
// are found by LabelAt, and 0 means the point hits only the form.
int Form::AccessibleChildAt(int x, int y) {
  const double tpp = TwipsPerPixel();
  const std::vector<TabStop> list = AccessibleChildren();
  for (size_t i = list.size(); i-- > 0;) {
    const UserControl* c = list[i].control;
    if (c && c->Visible() &&
        Inside(x, y, ToPixels(c->Left(), tpp), ToPixels(c->Top(), tpp), ToPixels(c->Width(), tpp),
               ToPixels(c->Height(), tpp)))
      return static_cast<int>(i) + 1;
  }
  if (Label* l = LabelAt(x, y)) return ChildIndex({nullptr, l});
  return 0;
}

// Returns the focused label's child or 0 while the form window holds the focus, otherwise the
// control that holds it, and -1 when none does.
int Form::AccessibleFocusChild() {
  if (hasFocus_) return focusedLabel_ ? ChildIndex({nullptr, focusedLabel_}) : 0;
  const std::vector<TabStop> list = AccessibleChildren();
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].control && list[i].control->HasFocus()) return static_cast<int>(i) + 1;
  return -1;
}

void Form::DoDefaultAction(int child) {
  const std::vector<TabStop> list = AccessibleChildren();
  if (child < 1 || child > static_cast<int>(list.size())) return;
  const TabStop& s = list[static_cast<size_t>(child) - 1];
  if (s.control)
    s.control->DoDefaultAction(0);
  else
    ClickLabel(*s.label);
}

// Child 0 drops any label focus before focusing the form window. Other children take the focus
// only when CanFocus allows it.
void Form::TakeFocus(int child) {
  if (child == 0) {
    DropLabelFocus();
    window_->SetFocus();
    return;
  }
  const std::vector<TabStop> list = AccessibleChildren();
  if (child < 1 || child > static_cast<int>(list.size())) return;
  const TabStop& s = list[static_cast<size_t>(child) - 1];
  if (CanFocus(s)) Focus(s);
}

}  // namespace kv
