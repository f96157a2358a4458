#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/picture.h"
#include "platform/gfx/units.h"
#include "platform/os/window.h"
#include "platform/runtime/drawingsurface.h"
#include "platform/runtime/pressguard.h"

namespace kv {

class WindowlessPictureBox;

using MouseHandler = std::function<void(int16_t Button, int16_t Shift, float X, float Y)>;

// A child window with a persistent drawing surface. It can hold windowless picture boxes, which it
// draws itself in their z-order and to which it hands the mouse events over them.
class PictureBox : protected WindowEvents {
 public:
  PictureBox(NativeWindow& parent, double left, double top, double width, double height, bool visible = true,
             bool controlParent = false);
  PictureBox(const PictureBox&) = delete;
  PictureBox& operator=(const PictureBox&) = delete;

  NativeWindow& window() { return *window_; }
  DrawingSurface& surface() { return *surface_; }
  uint32_t hWnd() const { return window_->handle(); }

  double Left() const { return left_; }
  double Top() const { return top_; }
  double Width() const { return width_; }
  double Height() const { return height_; }
  void Move(double left, double top, double width, double height);
  void SetTop(double top) { Move(left_, top, width_, height_); }
  void SetHeight(double height) { Move(left_, top_, width_, height); }
  // The parent window moved to a display of another resolution: the same twips, new pixels.
  void DisplayChanged();
  double TwipsPerPixel() const { return surface_->TwipsPerPixel(); }

  bool Visible() const { return visible_; }
  void SetVisible(bool on);
  Colour BackColor() const { return surface_->BackColor(); }
  void SetBackColor(Colour colour);
  const PictureRef& Picture() const { return surface_->Picture(); }
  // With AutoSize the box takes the picture's size.
  void SetPicture(PictureRef picture);
  bool AutoSize = false;
  void Cls() {
    Flush();
    surface_->Cls();
  }
  Handle hDC() {
    Flush();
    return surface_->hDC();
  }
  PictureRef Image();
  // The pixels as shown, the windowless boxes drawn in.
  const PixelBuffer& Pixels();

  MouseHandler MouseDown, MouseMove, MouseUp;

  // Windowless picture boxes inside, bottom first.
  const std::vector<WindowlessPictureBox*>& windowless() const { return windowless_; }

 protected:
  void OnMouseDown(int button, int shift, int x, int y) override;
  void OnMouseMove(int buttons, int shift, int x, int y) override;
  void OnMouseUp(int button, int shift, int x, int y) override;
  void OnDoubleClick(int button, int shift, int x, int y) override { OnMouseDown(button, shift, x, y); }
  void OnPaint(int x, int y, int width, int height) override { Flush({x, y, x + width, y + height}); }

 private:
  friend class WindowlessPictureBox;
  void Attach(WindowlessPictureBox* child);
  void Detach(WindowlessPictureBox* child);
  void ToFront(WindowlessPictureBox* child);
  // Marks a rectangle (pixels) for drawing the windowless boxes anew; Flush draws what is marked,
  // before the window paints and before the pixels are read, so building many boxes costs one pass.
  struct Rect {
    int x0, y0, x1, y1;
  };
  void Repaint(int x, int y, int w, int h);
  // Draws what is marked; within a rectangle, what is marked there, the rest staying marked.
  void Flush();
  void Flush(const Rect& within);
  void Draw(const Rect& r);
  WindowlessPictureBox* HitTest(int x, int y) const;

  double left_, top_, width_, height_;
  bool visible_;
  std::unique_ptr<NativeWindow> window_;
  std::unique_ptr<DrawingSurface> surface_;
  std::vector<WindowlessPictureBox*> windowless_;
  std::vector<Rect> dirty_;
  WindowlessPictureBox* pressed_ = nullptr;  // gets the mouse until the last button goes up
  bool ownPress_ = false;
  int held_ = 0;
  PressGuard guard_;
};

}  // namespace kv
