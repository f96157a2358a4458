/*
 * Implements the standard controls on native windows and peers, turning each twips position into
 * pixels at the parent's twips per pixel. A PictureBox owns a window and a drawing surface, and
 * keeps a bottom-to-top list of the windowless boxes that register with it. Their changes mark
 * pixel rectangles through Repaint, and Flush redraws those rectangles (back colour, the box's own
 * picture, then each child in order) before painting, reading pixels, clearing or handing out the
 * device context. Mouse events go to the topmost windowless box under the pointer, which keeps
 * them until every button is up. The other controls wrap peers, are placed by StandardPlace, and
 * run user handlers through TryStep, which swallows a handler's failure.
 */
#include "platform/controls.h"

#include <algorithm>
#include <cwctype>

#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/units.h"

namespace kv {

namespace {

// Path not found, raised by SetPath when the folder does not exist.
constexpr int kErrPathNotFound = 76;

}  // namespace

// ---------------------------------------------------------------- PictureBox

PictureBox::PictureBox(NativeWindow& parent, double left, double top, double width, double height, bool visible,
                       bool controlParent)
    : parent_(parent),
      left_(left),
      top_(top),
      width_(width),
      height_(height),
      tpp_(TwipsPerPixelAt(parent.dpi())),
      visible_(visible) {
  // The window is created at the pixel size the twips give at the parent's current resolution.
  WindowSpec shape;
  shape.parent = &parent;
  shape.x = ToPixels(left, tpp_);
  shape.y = ToPixels(top, tpp_);
  shape.width = ToPixels(width, tpp_);
  shape.height = ToPixels(height, tpp_);
  shape.visible = visible;
  shape.controlParent = controlParent;
  window_ = CreateNativeWindow(shape, this);
  surface_ = std::make_unique<DrawingSurface>(window_->surface());
  surface_->SetTwipsPerPixel(tpp_);
  // Each change to the surface invalidates the window, so drawing shows at the next paint.
  surface_->onChanged = [this] { window_->Invalidate(); };
}

// The twips stay and the pixels are recomputed at the new scale; the old pixel size is read first
// because Resized needs it, and the whole area is marked because every windowless box's pixel
// rectangle has moved.
void PictureBox::DisplayChanged() {
  const int oldW = surface_->widthPx(), oldH = surface_->heightPx();
  tpp_ = TwipsPerPixelAt(parent_.dpi());
  surface_->SetTwipsPerPixel(tpp_);
  window_->SetBounds(ToPixels(left_, tpp_), ToPixels(top_, tpp_), ToPixels(width_, tpp_), ToPixels(height_, tpp_));
  surface_->Resized(oldW, oldH);
  Repaint(0, 0, surface_->widthPx(), surface_->heightPx());
}

void PictureBox::Move(double left, double top, double width, double height) {
  const int oldW = surface_->widthPx(), oldH = surface_->heightPx();
  const double tpp = tpp_;
  // Whether the size changed is judged in pixels at the current scale, so a twips change smaller
  // than a pixel neither resizes the surface nor marks anything.
  const bool resized = ToPixels(width, tpp) != ToPixels(width_, tpp) || ToPixels(height, tpp) != ToPixels(height_, tpp);
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  window_->SetBounds(ToPixels(left, tpp), ToPixels(top, tpp), ToPixels(width, tpp), ToPixels(height, tpp));
  if (resized) {
    surface_->Resized(oldW, oldH);
    // New area: the windowless boxes that reach into it.
    const int w = surface_->widthPx(), h = surface_->heightPx();
    // Only the strips that grew are marked: going from 100 to 120 pixels wide marks x 100..119
    // over the full height, and a shrink marks nothing.
    if (w > oldW) Repaint(oldW, 0, w - oldW, h);
    if (h > oldH) Repaint(0, oldH, w, h - oldH);
  }
}

void PictureBox::SetVisible(bool on) {
  visible_ = on;
  window_->SetVisible(on);
}

void PictureBox::SetBackColor(Colour colour) {
  surface_->SetBackColor(colour);
  // The whole area is marked because Flush fills every dirty rectangle with the back colour before
  // drawing the windowless boxes.
  Repaint(0, 0, surface_->widthPx(), surface_->heightPx());
}

void PictureBox::SetPicture(PictureRef picture) {
  // With AutoSize, a picture that has a handle resizes the box to its HIMETRIC size in twips
  // before it is stored; a null picture or one without a handle keeps the size.
  if (AutoSize && picture && picture->handle()) {
    const double w = HimetricToTwips(picture->widthHimetric()), h = HimetricToTwips(picture->heightHimetric());
    if (w != width_ || h != height_) Move(left_, top_, w, h);
  }
  surface_->SetPicture(std::move(picture));
  Repaint(0, 0, surface_->widthPx(), surface_->heightPx());
}

void PictureBox::Attach(WindowlessPictureBox* child) { windowless_.push_back(child); }

void PictureBox::Detach(WindowlessPictureBox* child) {
  // Every occurrence is removed, and pressed_ is cleared so later mouse events never reach a box
  // that is gone.
  windowless_.erase(std::remove(windowless_.begin(), windowless_.end(), child), windowless_.end());
  if (pressed_ == child) pressed_ = nullptr;
}

// The box moves to the end of the list, which is drawn last and hit-tested first: [A, B, C] with A
// brought forward becomes [B, C, A]. An unknown box, or one already last, leaves the order as it
// is.
void PictureBox::ToFront(WindowlessPictureBox* child) {
  auto it = std::find(windowless_.begin(), windowless_.end(), child);
  if (it == windowless_.end() || it + 1 == windowless_.end()) return;
  std::rotate(it, it + 1, windowless_.end());
}

void PictureBox::Repaint(int x, int y, int w, int h) {
  // An empty rectangle, or a box with no windowless children, marks nothing, since Flush only
  // redraws children and what lies under them.
  if (w <= 0 || h <= 0 || windowless_.empty()) return;
  Rect r{x, y, x + w, y + h};
  // A few separate rectangles keep hovering cheap; past that one rectangle holds them all.
  if (dirty_.size() >= 16) {
    // With 16 rectangles pending, the new one grows to cover them all and replaces them, so at
    // most 16 are kept: (0,0,10,10) merged with a pending (50,50,60,60) gives (0,0,60,60).
    for (const Rect& d : dirty_) r = {std::min(r.x0, d.x0), std::min(r.y0, d.y0), std::max(r.x1, d.x1), std::max(r.y1, d.y1)};
    dirty_.clear();
  }
  dirty_.push_back(r);
  window_->Invalidate();
}

void PictureBox::Flush() {
  if (dirty_.empty()) return;
  std::vector<Rect> dirty;
  // The pending list is swapped out first, so a Repaint made while children paint goes to a fresh
  // list and not the one being walked.
  dirty.swap(dirty_);
  PixelBuffer& px = surface_->pixels();
  const PixelBuffer* own = surface_->Picture() ? surface_->Picture()->pixels() : nullptr;
  const uint32_t back = ColourToPixel(ResolveColour(surface_->BackColor()));
  for (const Rect& r : dirty) {
    // Each rectangle is clipped to the surface; one emptied by clipping is skipped.
    const int x0 = std::max(r.x0, 0), y0 = std::max(r.y0, 0);
    const int x1 = std::min(r.x1, px.width()), y1 = std::min(r.y1, px.height());
    if (x1 <= x0 || y1 <= y0) continue;
    // The background under them: the back colour and the box's own picture. Graphics drawn on the
    // box there are not kept.
    for (int y = y0; y < y1; ++y) {
      uint32_t* row = px.scanline(y);
      std::fill(row + x0, row + x1, back);
      // The own picture is copied only where it reaches: a 50-pixel-wide picture under x 40..80
      // fills x 40..49 of rows within its height, and the rest keeps the back colour.
      if (own && y < own->height() && x0 < own->width())
        std::copy(own->scanline(y) + x0, own->scanline(y) + std::min(x1, own->width()), row + x0);
    }
    // Every child gets the rectangle as its clip, bottom first, so later boxes cover earlier ones
    // where they overlap.
    for (const WindowlessPictureBox* child : windowless_) child->Paint(px, x0, y0, x1 - x0, y1 - y0);
  }
}

const PixelBuffer& PictureBox::Pixels() {
  // Flushing first draws any pending windowless boxes into what the caller reads.
  Flush();
  return surface_->pixels();
}

PictureRef PictureBox::Image() {
  Flush();
  return surface_->Image();
}

WindowlessPictureBox* PictureBox::HitTest(int x, int y) const {
  // Walking from the top of the z-order down lets the box drawn last win where visible boxes
  // overlap; the rectangle is half-open, so x equal to left plus width is outside.
  for (auto it = windowless_.rbegin(); it != windowless_.rend(); ++it) {
    const WindowlessPictureBox* c = *it;
    if (c->visible_ && x >= c->PxLeft() && y >= c->PxTop() && x < c->PxLeft() + c->PxWidth() &&
        y < c->PxTop() + c->PxHeight())
      return *it;
  }
  return nullptr;
}

namespace {

// Raises a mouse event on a windowless box or on the picture box itself, in its own twips.
void RaiseMouse(const MouseHandler& handler, int button, int shift, int x, int y, double tpp) {
  // Pixels times twips per pixel, as float: at 15 twips per pixel, pixel 10 becomes 150. A handler
  // that throws is swallowed by TryStep.
  auto twips = [tpp](int px) { return static_cast<float>(px * tpp); };
  if (handler)
    TryStep([&] { handler(static_cast<int16_t>(button), static_cast<int16_t>(shift), twips(x), twips(y)); });
}

}  // namespace

void PictureBox::OnMouseDown(int button, int shift, int x, int y) {
  // The target is chosen only when no button is held, so a second button pressed during a press
  // goes to the same target wherever the pointer is. The second callback hands a release that
  // guard_ holds back to OnMouseUp with its stored button, shift and position.
  guard_.Pressing(
      [&] {
        if (held_ == 0) {
          pressed_ = HitTest(x, y);
          // ownPress_ records that the press landed on the picture box itself, so its own
          // handlers, not a child the pointer reaches later, get the rest of this press.
          ownPress_ = pressed_ == nullptr;
        }
        held_ |= button;
        if (WindowlessPictureBox* c = pressed_)
          RaiseMouse(c->MouseDown, button, shift, x - c->PxLeft(), y - c->PxTop(), tpp_);
        else if (ownPress_)
          RaiseMouse(MouseDown, button, shift, x, y, tpp_);
      },
      [this](const PressGuard::Release& r) { OnMouseUp(r.button, r.shift, r.x, r.y); });
}

void PictureBox::OnMouseMove(int buttons, int shift, int x, int y) {
  // While a button is held, moves go to the pressed child wherever the pointer is, or to the box
  // itself only if it took the press; if the pressed child was detached meanwhile, they go to no
  // one. With nothing held, the topmost box under the pointer gets them.
  WindowlessPictureBox* c = held_ ? pressed_ : HitTest(x, y);
  if (c)
    RaiseMouse(c->MouseMove, buttons, shift, x - c->PxLeft(), y - c->PxTop(), tpp_);
  else if (!held_ || ownPress_)
    RaiseMouse(MouseMove, buttons, shift, x, y, tpp_);
}

void PictureBox::OnMouseUp(int button, int shift, int x, int y) {
  // When guard_.Hold returns true, this release goes no further here.
  if (guard_.Hold({button, shift, x, y})) return;
  // The box that got the press gets its release, wherever the pointer is now.
  WindowlessPictureBox* c = pressed_;
  const bool own = ownPress_;
  // Only this button's bits are removed; with another button still down, the press and its target
  // stay.
  held_ &= ~button;
  if (held_ == 0) {
    pressed_ = nullptr;
    ownPress_ = false;
  }
  if (c)
    RaiseMouse(c->MouseUp, button, shift, x - c->PxLeft(), y - c->PxTop(), tpp_);
  else if (own)
    RaiseMouse(MouseUp, button, shift, x, y, tpp_);
}

// ---------------------------------------------------------------- WindowlessPictureBox

WindowlessPictureBox::WindowlessPictureBox(PictureBox& container, int index) : container_(container), index_(index) {
  // Registered as the topmost windowless box; it starts hidden with zero size, so nothing needs
  // marking yet.
  container_.Attach(this);
}

WindowlessPictureBox::~WindowlessPictureBox() {
  // Removed from the list before its area is marked, so the next Flush redraws that area without
  // it.
  container_.Detach(this);
  if (visible_) Invalidate();
}

// Pixel geometry is computed from twips on each call at the container's current scale, so
// DisplayChanged needs nothing stored here.
int WindowlessPictureBox::PxLeft() const { return ToPixels(left_, container_.tpp_); }
int WindowlessPictureBox::PxTop() const { return ToPixels(top_, container_.tpp_); }
int WindowlessPictureBox::PxWidth() const { return ToPixels(width_, container_.tpp_); }
int WindowlessPictureBox::PxHeight() const { return ToPixels(height_, container_.tpp_); }

void WindowlessPictureBox::Invalidate() const { container_.Repaint(PxLeft(), PxTop(), PxWidth(), PxHeight()); }

void WindowlessPictureBox::Move(double left, double top, double width, double height) {
  // The old and the new rectangle are both marked, so the area it leaves is redrawn as well as the
  // area it takes; an unchanged position marks nothing.
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  if (visible_) Invalidate();
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  if (visible_) Invalidate();
}

void WindowlessPictureBox::SetVisible(bool on) {
  if (on == visible_) return;
  visible_ = on;
  // Marked whether shown or hidden; Paint skips a hidden box, so after hiding, the background and
  // lower boxes show there.
  Invalidate();
}

void WindowlessPictureBox::SetBackColor(Colour colour) {
  backColor_ = colour;
  if (visible_) Invalidate();
}

void WindowlessPictureBox::SetPicture(PictureRef picture) {
  picture_ = std::move(picture);
  if (visible_) Invalidate();
}

void WindowlessPictureBox::ZOrder() {
  container_.ToFront(this);
  // Marked after moving to the front, so it is drawn over every box it overlaps.
  if (visible_) Invalidate();
}

bool WindowlessPictureBox::IsInFront() const {
  // Only boxes after this one in the list are drawn over it; any visible one overlapping it by at
  // least one pixel makes the result false. Boxes that only touch, such as x 0..10 and 10..20, do
  // not overlap.
  const auto& all = container_.windowless();
  auto it = std::find(all.begin(), all.end(), this);
  for (++it; it != all.end(); ++it) {
    const WindowlessPictureBox* c = *it;
    if (c->visible_ && c->PxLeft() < PxLeft() + PxWidth() && PxLeft() < c->PxLeft() + c->PxWidth() &&
        c->PxTop() < PxTop() + PxHeight() && PxTop() < c->PxTop() + c->PxHeight())
      return false;
  }
  return true;
}

void WindowlessPictureBox::Paint(PixelBuffer& px, int clipX, int clipY, int clipW, int clipH) const {
  if (!visible_) return;
  // Clipped to the box, to the dirty rectangle and to the buffer; a hidden box or an empty clip
  // draws nothing.
  const int x0 = std::max(PxLeft(), clipX), y0 = std::max(PxTop(), clipY);
  const int x1 = std::min({PxLeft() + PxWidth(), clipX + clipW, px.width()});
  const int y1 = std::min({PxTop() + PxHeight(), clipY + clipH, px.height()});
  if (x1 <= x0 || y1 <= y0) return;
  px.FillRect(x0, y0, x1 - x0, y1 - y0, ResolveColour(backColor_));
  const PixelBuffer* pic = picture_ ? picture_->pixels() : nullptr;
  if (!pic) return;
  // The picture unscaled at the top-left corner, clipped to the box.
  const int px1 = std::min(x1, PxLeft() + pic->width()), py1 = std::min(y1, PxTop() + pic->height());
  for (int y = y0; y < py1; ++y) {
    const uint32_t* from = pic->scanline(y - PxTop()) + (x0 - PxLeft());
    // A clip lying right of the picture's edge leaves px1 not above x0, so that row copies
    // nothing.
    if (px1 > x0) std::copy(from, from + (px1 - x0), px.scanline(y) + x0);
  }
}

// ---------------------------------------------------------------- WindowlessPictureArray

WindowlessPictureBox& WindowlessPictureArray::operator()(int index) {
  // An index past the end, or a slot that was unloaded, raises Subscript out of range.
  if (index < 0 || index >= Count() || !items_[static_cast<size_t>(index)]) Raise(kErrSubscript);
  return *items_[static_cast<size_t>(index)];
}

WindowlessPictureBox& WindowlessPictureArray::Load(int index) {
  if (index < 0) Raise(kErrSubscript);
  // Element 0 can be loaded only while its slot is empty; a taken slot raises Invalid property
  // value with its own text.
  if (index < Count() && items_[static_cast<size_t>(index)]) Raise(kErrInvalidProperty, L"Object already loaded");
  // The vector grows with empty slots up to the index: loading 5 into a two-element array adds
  // empty slots 2 to 4.
  if (index >= Count()) items_.resize(static_cast<size_t>(index) + 1);
  auto item = std::make_unique<WindowlessPictureBox>(container_, index);
  // Settings come from element 0 when it exists: position, size, back colour, picture and Tag.
  // Visibility is not copied, so the new box stays hidden and these setters mark nothing.
  if (index > 0 && items_[0]) {
    const WindowlessPictureBox& first = *items_[0];
    item->Move(first.Left(), first.Top(), first.Width(), first.Height());
    item->SetBackColor(first.BackColor());
    item->SetPicture(first.Picture());
    item->Tag = first.Tag;
  }
  items_[static_cast<size_t>(index)] = std::move(item);
  return *items_[static_cast<size_t>(index)];
}

void WindowlessPictureArray::Unload(int index) {
  // Element 0 cannot be unloaded. Empty slots at the end are dropped, so with elements 0, 1 and 3
  // loaded, unloading 3 leaves Count at 2.
  if (index <= 0 || index >= Count() || !items_[static_cast<size_t>(index)]) Raise(kErrSubscript);
  items_[static_cast<size_t>(index)].reset();
  while (!items_.empty() && !items_.back()) items_.pop_back();
}

// ---------------------------------------------------------------- TextBox

TextBox::TextBox(NativeWindow& parent, double left, double top, double width, double height, const Font& font)
    : peer_(CreateTextBoxPeer(parent, [this](int keyCode, int shift) {
        // The key event reaches the handler only when one is set, and its failure is swallowed.
        if (!KeyUp) return;
        int16_t code = static_cast<int16_t>(keyCode);
        TryStep([&] { KeyUp(code, static_cast<int16_t>(shift)); });
      })) {
  // The place is kept so DisplayChanged can apply the same twips again at a new resolution.
  place_ = {&parent, left, top, width, height, font};
  place_.Apply(*peer_);
}

void StandardPlace::Apply(StandardControlPeer& peer) const {
  // The resolution is read on each call, so the same twips give new pixel bounds and a rescaled
  // font after the display changes; a place without a font, as the scroll bar's, leaves the peer's
  // font.
  const int dpi = parent->dpi();
  const double tpp = TwipsPerPixelAt(dpi);
  peer.SetBounds(ToPixels(left, tpp), ToPixels(top, tpp), ToPixels(width, tpp), ToPixels(height, tpp));
  if (font) peer.SetFont(*font, dpi);
}

// ---------------------------------------------------------------- FileListBox

namespace {

std::wstring Lower(std::wstring s) {
  // Each wchar_t is lowered on its own with std::towlower.
  for (auto& c : s) c = static_cast<wchar_t>(std::towlower(c));
  return s;
}

// "C:\themes", "c:\Themes\": one folder. "C:\" keeps its separator ("C:" is another folder).
bool SameFolder(const std::wstring& a, const std::wstring& b) {
  auto key = [](std::wstring s) {
    while (s.size() > 1 && (s.back() == L'\\' || s.back() == L'/') && s[s.size() - 2] != L':') s.pop_back();
    for (auto& c : s)
      if (c == L'/') c = L'\\';
    return Lower(s);
  };
  return key(a) == key(b);
}

}  // namespace

FileListBox::FileListBox(NativeWindow& parent, double left, double top, double width, double height, const Font& font)
    : peer_(CreateListBoxPeer(parent, [this] { RaiseClick(); })) {
  place_ = {&parent, left, top, width, height, font};
  place_.Apply(*peer_);
}

void FileListBox::SetPath(const std::wstring& path) {
  // A missing folder raises before anything changes.
  if (!backend::FolderExists(path)) Raise(kErrPathNotFound, L"Path not found");
  // The folder it already shows keeps the list and its selection; another one starts unselected.
  if (!SameFolder(path, path_)) {
    // Clearing first makes Refresh find no selected name, so another folder's list starts with
    // nothing selected.
    files_.clear();
    peer_->SetItems(files_);
  }
  path_ = path;
  // Refresh runs even for the same folder, so its files are read again.
  Refresh();
}

void FileListBox::SetPattern(const std::wstring& pattern) {
  pattern_ = pattern;
  // Before a path is set only the pattern is stored; the list is read once SetPath runs.
  if (!path_.empty()) Refresh();
}

void FileListBox::Refresh() {
  // The selected name is taken before the list is replaced.
  const std::wstring selected = FileName();
  std::vector<std::wstring> files;
  if (!path_.empty()) files = backend::FindFiles(JoinPath(path_, pattern_), false);
  // The stable sort on lower-cased names keeps names that differ only in case in the order
  // FindFiles gave them.
  std::stable_sort(files.begin(), files.end(),
                   [](const std::wstring& a, const std::wstring& b) { return Lower(a) < Lower(b); });
  files_ = std::move(files);
  peer_->SetItems(files_);
  auto it = std::find(files_.begin(), files_.end(), selected);
  // The old selection comes back only on an exact name match, and through the peer directly, so it
  // raises no Click.
  if (!selected.empty() && it != files_.end()) peer_->SetSelected(static_cast<int>(it - files_.begin()));
}

std::wstring FileListBox::List(int index) const {
  // An out-of-range index, including -1 for no selection, gives an empty name; FileName relies on
  // this.
  if (index < 0 || index >= ListCount()) return L"";
  return files_[static_cast<size_t>(index)];
}

void FileListBox::SetListIndex(int index) {
  if (index < -1 || index >= ListCount()) Raise(kErrInvalidProperty);
  // Selecting the current index again does nothing, and clearing with -1 raises no Click.
  if (index == peer_->Selected()) return;
  peer_->SetSelected(index);
  if (index >= 0) RaiseClick();
}

std::wstring FileListBox::FileName() const { return List(peer_->Selected()); }

void FileListBox::RaiseClick() {
  if (Click) TryStep([&] { Click(); });
}

// ---------------------------------------------------------------- VScrollBar

VScrollBar::VScrollBar(NativeWindow& parent, double left, double top, double width, double height)
    : peer_(CreateVScrollBarPeer(parent, [this](ScrollRequest r, int position) { OnRequest(r, position); })) {
  place_ = {&parent, left, top, width, height, std::nullopt};
  place_.Apply(*peer_);
  // The peer starts with the default range 0 to 32767 and value 0.
  peer_->SetRange(min_, max_);
  peer_->SetPosition(value_);
}

void VScrollBar::SetValue(int value) {
  // The range check also accepts a Min above Max, testing against the smaller and the larger of
  // the two.
  if (value < std::min(min_, max_) || value > std::max(min_, max_)) Raise(kErrInvalidProperty);
  if (value == value_) return;
  value_ = value;
  // The peer moves before Change runs, so a handler finds the bar already at the new position.
  peer_->SetPosition(value_);
  if (Change) TryStep([&] { Change(); });
}

void VScrollBar::SetMax(int maximum) {
  max_ = maximum;
  peer_->SetRange(min_, max_);
  // Lowering Max below the value moves the value through SetValue, so Change is raised: value 50
  // with Max set to 20 becomes 20.
  if (value_ > max_) SetValue(max_);
}

void VScrollBar::OnRequest(ScrollRequest request, int position) {
  // The sum is formed in 64 bits and clamped to Min..max(Min, Max), so a large SmallChange or
  // LargeChange cannot overflow an int: value 32760 plus LargeChange 100 gives 32860, clamped to
  // 32767.
  auto clamp = [&](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, min_, std::max(min_, max_))); };
  switch (request) {
    case ScrollRequest::kLineUp: SetValue(clamp(int64_t{value_} - SmallChange)); break;
    case ScrollRequest::kLineDown: SetValue(clamp(int64_t{value_} + SmallChange)); break;
    case ScrollRequest::kPageUp: SetValue(clamp(int64_t{value_} - LargeChange)); break;
    case ScrollRequest::kPageDown: SetValue(clamp(int64_t{value_} + LargeChange)); break;
    case ScrollRequest::kTop: SetValue(min_); break;
    // The clamp keeps the bottom at Min when Max lies below it.
    case ScrollRequest::kBottom: SetValue(clamp(max_)); break;
    // Dragging changes the value and raises Scroll only, not Change.
    case ScrollRequest::kThumbTrack: {
      const int v = clamp(position);
      if (v == value_) break;
      value_ = v;
      peer_->SetPosition(value_);
      if (Scroll) TryStep([&] { Scroll(); });
      break;
    }
    // At release a different value goes through SetValue and raises Change; when tracking already
    // reached it, Change is raised here, so a drag ends with one Change either way.
    case ScrollRequest::kThumbPosition: {
      const int v = clamp(position);
      if (v != value_) {
        SetValue(v);
      } else if (Change) {
        TryStep([&] { Change(); });  // the drag ended where it was tracked to
      }
      break;
    }
  }
}

}  // namespace kv
