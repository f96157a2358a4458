/*
 * A native child window with a drawing surface that hosts windowless picture boxes and paints them
 * itself. Changes record dirty rectangles through Repaint; Flush later draws them, possibly only
 * inside a given area, keeping the rest for later, and Draw lays the back colour, the box's own
 * picture and then each windowless child. Mouse input is hit-tested against the children, topmost
 * first, and a press keeps its target until every button is released. Positions are kept in twips
 * and converted with the current twips per pixel whenever the window is placed.
 */
#include "platform/runtime/picturebox.h"

#include <algorithm>

#include "platform/base/errors.h"
#include "platform/gfx/paths.h"
#include "platform/gfx/units.h"
#include "platform/runtime/windowlesspicturebox.h"

namespace kv {

// Twips are kept so the box can be placed again at another resolution.
PictureBox::PictureBox(NativeWindow& parent, double left, double top, double width, double height, bool visible,
                       bool controlParent)
    : left_(left), top_(top), width_(width), height_(height), visible_(visible) {
  const double tpp = TwipsPerPixelAt(parent.dpi());
  WindowSpec shape;
  shape.parent = &parent;
  shape.x = ToPixels(left, tpp);
  shape.y = ToPixels(top, tpp);
  shape.width = ToPixels(width, tpp);
  shape.height = ToPixels(height, tpp);
  shape.visible = visible;
  shape.controlParent = controlParent;
  window_ = CreateNativeWindow(shape, this);
  surface_ = std::make_unique<DrawingSurface>(*window_);
  // Anything drawn on the surface invalidates the window so it shows.
  surface_->onChanged = [this] { window_->Invalidate(); };
}

void PictureBox::DisplayChanged() {
  const int oldW = surface_->widthPx(), oldH = surface_->heightPx();
  const double tpp = TwipsPerPixel();
  window_->SetBounds(ToPixels(left_, tpp), ToPixels(top_, tpp), ToPixels(width_, tpp), ToPixels(height_, tpp));
  surface_->Resized(oldW, oldH);
  // The whole area is marked dirty so every windowless child is drawn at the new scale.
  Repaint(0, 0, surface_->widthPx(), surface_->heightPx());
}

void PictureBox::Move(double left, double top, double width, double height) {
  const int oldW = surface_->widthPx(), oldH = surface_->heightPx();
  const double tpp = TwipsPerPixel();
  // Compared in pixels: at 15 twips per pixel, 3000 and 3005 twips both give 200 pixels, so the
  // surface is not resized.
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
    // Only the grown strips are marked: 100x50 to 120x60 marks x 100 to 120 at full height, then y
    // 50 to 60 at full width.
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
  Repaint(0, 0, surface_->widthPx(), surface_->heightPx());
}

void PictureBox::SetPicture(PictureRef picture) {
  // The box takes the picture's size before the picture is set, so the repaint below covers the
  // new size.
  if (AutoSize && picture && picture->handle()) {
    const double w = HimetricToTwips(picture->widthHimetric()), h = HimetricToTwips(picture->heightHimetric());
    if (w != width_ || h != height_) Move(left_, top_, w, h);
  }
  surface_->SetPicture(std::move(picture));
  Repaint(0, 0, surface_->widthPx(), surface_->heightPx());
}

void PictureBox::Attach(WindowlessPictureBox* child) { windowless_.push_back(child); }

void PictureBox::Detach(WindowlessPictureBox* child) {
  windowless_.erase(std::remove(windowless_.begin(), windowless_.end(), child), windowless_.end());
  // Clearing pressed_ keeps a later release from reaching a detached child.
  if (pressed_ == child) pressed_ = nullptr;
}

void PictureBox::ToFront(WindowlessPictureBox* child) {
  auto it = std::find(windowless_.begin(), windowless_.end(), child);
  // Nothing changes when the child is absent or already last; rotating moves it to the end, where
  // it is drawn last and hit first.
  if (it == windowless_.end() || it + 1 == windowless_.end()) return;
  std::rotate(it, it + 1, windowless_.end());
}

void PictureBox::Repaint(int x, int y, int w, int h) {
  // Empty areas, and a box with no windowless children, record nothing.
  if (w <= 0 || h <= 0 || windowless_.empty()) return;
  Rect r{x, y, x + w, y + h};
  // A few separate rectangles keep hovering cheap; past that one rectangle holds them all.
  if (dirty_.size() >= 16) {
    for (const Rect& d : dirty_)
      r = {std::min(r.x0, d.x0), std::min(r.y0, d.y0), std::max(r.x1, d.x1), std::max(r.y1, d.y1)};
    dirty_.clear();
  }
  dirty_.push_back(r);
  window_->Invalidate();
}

void PictureBox::Flush() {
  // An area that contains any rectangle in practice, so everything dirty is drawn.
  constexpr int kAll = 1 << 30;
  Flush({-kAll, -kAll, kAll, kAll});
}

void PictureBox::Flush(const Rect& within) {
  if (dirty_.empty()) return;
  std::vector<Rect> dirty;
  // The list is taken out first; the undrawn pieces are added back at the end.
  dirty.swap(dirty_);
  std::vector<Rect> later;
  for (const Rect& r : dirty) {
    const Rect in{std::max(r.x0, within.x0), std::max(r.y0, within.y0), std::min(r.x1, within.x1),
                  std::min(r.y1, within.y1)};
    // A rectangle outside the area is kept whole for a later flush.
    if (in.x1 <= in.x0 || in.y1 <= in.y0) {
      later.push_back(r);
      continue;
    }
    // Above, below, left and right of what is drawn now.
    if (r.y0 < in.y0) later.push_back({r.x0, r.y0, r.x1, in.y0});
    if (in.y1 < r.y1) later.push_back({r.x0, in.y1, r.x1, r.y1});
    if (r.x0 < in.x0) later.push_back({r.x0, in.y0, in.x0, in.y1});
    if (in.x1 < r.x1) later.push_back({in.x1, in.y0, r.x1, in.y1});
    Draw(in);
  }
  dirty_.insert(dirty_.end(), later.begin(), later.end());
}

void PictureBox::Draw(const Rect& r) {
  PixelBuffer& px = surface_->pixels();
  const PixelBuffer* own = surface_->Picture() ? surface_->Picture()->pixels() : nullptr;
  const uint32_t back = ColourToPixel(ResolveColour(surface_->BackColor()));
  // The rectangle is clipped to the surface's pixels.
  const int x0 = std::max(r.x0, 0), y0 = std::max(r.y0, 0);
  const int x1 = std::min(r.x1, px.width()), y1 = std::min(r.y1, px.height());
  if (x1 <= x0 || y1 <= y0) return;
  // The background under them: the back colour and the box's own picture. Graphics drawn on the
  // box there are not kept.
  for (int y = y0; y < y1; ++y) {
    uint32_t* row = px.scanline(y);
    std::fill(row + x0, row + x1, back);
    // The own picture is copied only where it covers the row; past its edge the back colour stays.
    if (own && y < own->height() && x0 < own->width())
      std::copy(own->scanline(y) + x0, own->scanline(y) + std::min(x1, own->width()), row + x0);
  }
  // Children are painted in list order, later ones over earlier, each limited to the clipped
  // rectangle.
  for (const WindowlessPictureBox* child : windowless_) child->Paint(px, x0, y0, x1 - x0, y1 - y0);
}

const PixelBuffer& PictureBox::Pixels() {
  // Pending dirty areas are drawn first, so the caller reads the children as they are now.
  Flush();
  return surface_->pixels();
}

PictureRef PictureBox::Image() {
  Flush();
  return surface_->Image();
}

WindowlessPictureBox* PictureBox::HitTest(int x, int y) const {
  // Searched from the end so the topmost visible child wins; bounds are half-open.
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
  // Pixels become twips by multiplication: 10 pixels at 15 twips per pixel give 150.
  auto twips = [tpp](int px) { return static_cast<float>(px * tpp); };
  if (handler) TryStep([&] { handler(static_cast<int16_t>(button), static_cast<int16_t>(shift), twips(x), twips(y)); });
}

}  // namespace

void PictureBox::OnMouseDown(int button, int shift, int x, int y) {
  guard_.Pressing(
      [&] {
        // The target is chosen only on the first button down; held_ collects the buttons as bits,
        // and further buttons go to the same target.
        if (held_ == 0) {
          pressed_ = HitTest(x, y);
          ownPress_ = pressed_ == nullptr;
        }
        held_ |= button;
        if (WindowlessPictureBox* c = pressed_)
          RaiseMouse(c->MouseDown, button, shift, x - c->PxLeft(), y - c->PxTop(), TwipsPerPixel());
        else if (ownPress_)
          RaiseMouse(MouseDown, button, shift, x, y, TwipsPerPixel());
      },
      [this](const PressGuard::Release& r) { OnMouseUp(r.button, r.shift, r.x, r.y); });
}

void PictureBox::OnMouseMove(int buttons, int shift, int x, int y) {
  // While any button is down, moves go to the pressed child even off its bounds; otherwise to the
  // child under the pointer.
  WindowlessPictureBox* c = held_ ? pressed_ : HitTest(x, y);
  if (c)
    RaiseMouse(c->MouseMove, buttons, shift, x - c->PxLeft(), y - c->PxTop(), TwipsPerPixel());
  else if (!held_ || ownPress_)
    RaiseMouse(MouseMove, buttons, shift, x, y, TwipsPerPixel());
}

void PictureBox::OnMouseUp(int button, int shift, int x, int y) {
  // When guard_.Hold returns true, the release is not handled now and the press state is left as
  // it is.
  if (guard_.Hold({button, shift, x, y})) return;
  // The box that got the press gets its release, wherever the pointer is now.
  WindowlessPictureBox* c = pressed_;
  // The target is read before the state is reset, so the release reaches the box that got the
  // press.
  const bool own = ownPress_;
  held_ &= ~button;
  // The press ends only when the last button is up: after left and right are pressed, releasing
  // left keeps pressed_.
  if (held_ == 0) {
    pressed_ = nullptr;
    ownPress_ = false;
  }
  if (c)
    RaiseMouse(c->MouseUp, button, shift, x - c->PxLeft(), y - c->PxTop(), TwipsPerPixel());
  else if (own)
    RaiseMouse(MouseUp, button, shift, x, y, TwipsPerPixel());
}

}  // namespace kv
