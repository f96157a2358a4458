#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/gdi.h"
#include "platform/gfx/picture.h"
#include "platform/runtime/picturebox.h"

namespace kv {

// A picture box without a window: its container draws it and passes it the mouse events over it.
// It must go before its container does (a control array declared after the container).
// Hovering, pressing and bringing one to the front repaint only its rectangle.
class WindowlessPictureBox {
 public:
  WindowlessPictureBox(PictureBox& container, int index);
  ~WindowlessPictureBox();
  WindowlessPictureBox(const WindowlessPictureBox&) = delete;
  WindowlessPictureBox& operator=(const WindowlessPictureBox&) = delete;

  int Index() const { return index_; }
  double Left() const { return left_; }
  double Top() const { return top_; }
  double Width() const { return width_; }
  double Height() const { return height_; }
  void Move(double left, double top) { Move(left, top, width_, height_); }
  void Move(double left, double top, double width, double height);
  bool Visible() const { return visible_; }
  void SetVisible(bool on);
  Colour BackColor() const { return backColor_; }
  void SetBackColor(Colour colour);
  // The picture; one still to be made is made now.
  const PictureRef& Picture() const;
  void SetPicture(PictureRef picture);
  // A picture made the first time it is drawn or asked for: of hundreds of boxes on a tall
  // container, only those scrolled into view make theirs. A failure to make it leaves no picture.
  void SetPictureSource(std::function<PictureRef()> make);
  std::wstring Tag;
  // To the front of its container's windowless boxes.
  void ZOrder();
  // Shown at the front of the boxes it overlaps.
  bool IsInFront() const;

  MouseHandler MouseDown, MouseMove, MouseUp;

 private:
  friend class PictureBox;
  void Paint(PixelBuffer& px, int clipX, int clipY, int clipW, int clipH) const;
  void Invalidate() const;
  int PxLeft() const;
  int PxTop() const;
  int PxWidth() const;
  int PxHeight() const;

  PictureBox& container_;
  int index_;
  double left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  bool visible_ = false;
  Colour backColor_ = kSysButtonFace;
  mutable PictureRef picture_;
  mutable std::function<PictureRef()> make_;
};

}  // namespace kv
