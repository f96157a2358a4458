/*
 * Draws a picture box with no window of its own: it joins its container on construction and leaves
 * on destruction, keeps bounds in twips, and marks the pixel rectangle it covers whenever
 * something visible changes. The container later calls Paint to draw it into its pixel buffer. A
 * picture can be set directly or as a source function, built the first time it is read.
 */
#include "platform/runtime/windowlesspicturebox.h"

#include <algorithm>

#include "platform/base/errors.h"
#include "platform/gfx/paths.h"
#include "platform/gfx/units.h"

namespace kv {

WindowlessPictureBox::WindowlessPictureBox(PictureBox& container, int index) : container_(container), index_(index) {
  container_.Attach(this);
}

WindowlessPictureBox::~WindowlessPictureBox() {
  container_.Detach(this);
  // The area it covered is marked so the container redraws it without this box.
  if (visible_) Invalidate();
}

// Pixels are recomputed from twips on each call, so they follow the container's current
// resolution.
int WindowlessPictureBox::PxLeft() const { return ToPixels(left_, container_.TwipsPerPixel()); }
int WindowlessPictureBox::PxTop() const { return ToPixels(top_, container_.TwipsPerPixel()); }
int WindowlessPictureBox::PxWidth() const { return ToPixels(width_, container_.TwipsPerPixel()); }
int WindowlessPictureBox::PxHeight() const { return ToPixels(height_, container_.TwipsPerPixel()); }

void WindowlessPictureBox::Invalidate() const { container_.Repaint(PxLeft(), PxTop(), PxWidth(), PxHeight()); }

void WindowlessPictureBox::Move(double left, double top, double width, double height) {
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  // Both the old and the new rectangles are marked, so the uncovered area is redrawn too.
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
  // Marked in both directions, since hiding must also clear the area.
  Invalidate();
}

void WindowlessPictureBox::SetBackColor(Colour colour) {
  backColor_ = colour;
  if (visible_) Invalidate();
}

const PictureRef& WindowlessPictureBox::Picture() const {
  if (make_) {
    // Taken out first: a source that fails is not tried at every paint.
    const std::function<PictureRef()> make = std::move(make_);
    make_ = nullptr;
    // A throwing source leaves the picture empty and is not retried until a new source is set.
    TryStep([&] { picture_ = make(); });
  }
  return picture_;
}

void WindowlessPictureBox::SetPicture(PictureRef picture) {
  make_ = nullptr;
  picture_ = std::move(picture);
  if (visible_) Invalidate();
}

void WindowlessPictureBox::SetPictureSource(std::function<PictureRef()> make) {
  picture_ = nullptr;
  make_ = std::move(make);
  if (visible_) Invalidate();
}

void WindowlessPictureBox::ZOrder() {
  container_.ToFront(this);
  if (visible_) Invalidate();
}

bool WindowlessPictureBox::IsInFront() const {
  const auto& all = container_.windowless();
  // The boxes after this one in the container's list are in front of it.
  auto it = std::find(all.begin(), all.end(), this);
  for (++it; it != all.end(); ++it) {
    const WindowlessPictureBox* c = *it;
    // Half-open overlap test on pixel rectangles, so boxes that only touch edges do not overlap.
    if (c->visible_ && c->PxLeft() < PxLeft() + PxWidth() && PxLeft() < c->PxLeft() + c->PxWidth() &&
        c->PxTop() < PxTop() + PxHeight() && PxTop() < c->PxTop() + c->PxHeight())
      return false;
  }
  return true;
}

void WindowlessPictureBox::Paint(PixelBuffer& px, int clipX, int clipY, int clipW, int clipH) const {
  if (!visible_) return;
  // Example: a box at x 10, 50 wide, a clip from 40 to 100 and a buffer 200 wide give columns 40
  // up to 60.
  const int x0 = std::max(PxLeft(), clipX), y0 = std::max(PxTop(), clipY);
  const int x1 = std::min({PxLeft() + PxWidth(), clipX + clipW, px.width()});
  const int y1 = std::min({PxTop() + PxHeight(), clipY + clipH, px.height()});
  if (x1 <= x0 || y1 <= y0) return;
  px.FillRect(x0, y0, x1 - x0, y1 - y0, ResolveColour(backColor_));
  const PictureRef& picture = Picture();
  const PixelBuffer* pic = picture ? picture->pixels() : nullptr;
  if (!pic) return;
  // The picture unscaled at the top-left corner, clipped to the box.
  const int px1 = std::min(x1, PxLeft() + pic->width()), py1 = std::min(y1, PxTop() + pic->height());
  for (int y = y0; y < py1; ++y) {
    const uint32_t* from = pic->scanline(y - PxTop()) + (x0 - PxLeft());
    if (px1 > x0) std::copy(from, from + (px1 - x0), px.scanline(y) + x0);
  }
}

}  // namespace kv
