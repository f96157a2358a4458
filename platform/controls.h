#pragma once
// The forms run time's standard controls: picture boxes (with windows of their own, or windowless
// ones drawn by the picture box that holds them), a text box, a file list box and a vertical scroll
// bar. Positions and sizes in twips, at their parent window's twips per pixel.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/forms.h"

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
  double TwipsPerPixel() const { return tpp_; }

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
  void OnPaint() override { Flush(); }

 private:
  friend class WindowlessPictureBox;
  void Attach(WindowlessPictureBox* child);
  void Detach(WindowlessPictureBox* child);
  void ToFront(WindowlessPictureBox* child);
  // Marks a rectangle (pixels) for drawing the windowless boxes anew; Flush draws what is marked,
  // before the window paints and before the pixels are read, so building many boxes costs one pass.
  void Repaint(int x, int y, int w, int h);
  void Flush();
  WindowlessPictureBox* HitTest(int x, int y) const;

  NativeWindow& parent_;
  double left_, top_, width_, height_;
  double tpp_;
  bool visible_;
  std::unique_ptr<NativeWindow> window_;
  std::unique_ptr<DrawingSurface> surface_;
  std::vector<WindowlessPictureBox*> windowless_;
  struct Rect {
    int x0, y0, x1, y1;
  };
  std::vector<Rect> dirty_;
  WindowlessPictureBox* pressed_ = nullptr;  // gets the mouse until the last button goes up
  bool ownPress_ = false;
  int held_ = 0;
  PressGuard guard_;
};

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
  const PictureRef& Picture() const { return picture_; }
  void SetPicture(PictureRef picture);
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
  PictureRef picture_;
};

// A control array of windowless picture boxes: element 0 exists from the start; others are loaded
// with the settings of element 0 and unloaded again.
class WindowlessPictureArray {
 public:
  WindowlessPictureArray(PictureBox& container) : container_(container) {}
  WindowlessPictureBox& operator()(int index);  // Subscript out of range (9) for an absent element
  int Count() const { return static_cast<int>(items_.size()); }
  WindowlessPictureBox& Load(int index);        // a new element, hidden, as element 0 is set
  void Unload(int index);

 private:
  PictureBox& container_;
  std::vector<std::unique_ptr<WindowlessPictureBox>> items_;
};

// Where a standard control sits, in twips, and its font: applied at the parent's resolution.
struct StandardPlace {
  NativeWindow* parent;
  double left, top, width, height;
  std::optional<Font> font;
  void Apply(StandardControlPeer& peer) const;
};

class TextBox {
 public:
  TextBox(NativeWindow& parent, double left, double top, double width, double height, const Font& font);
  std::wstring Text() const { return peer_->Text(); }
  void SetText(const std::wstring& text) { peer_->SetText(text); }
  uint32_t hWnd() const { return peer_->handle(); }
  void SetFocus() { peer_->SetFocus(); }
  std::function<void(int16_t& KeyCode, int16_t Shift)> KeyUp;
  void DisplayChanged() { place_.Apply(*peer_); }

 private:
  std::unique_ptr<TextBoxPeer> peer_;
  StandardPlace place_;
};

// The files of one folder that match a pattern, sorted without regard to case.
class FileListBox {
 public:
  FileListBox(NativeWindow& parent, double left, double top, double width, double height, const Font& font);
  const std::wstring& Path() const { return path_; }
  // A folder that does not exist raises Path not found (76) and leaves the list as it was.
  void SetPath(const std::wstring& path);
  void SetPattern(const std::wstring& pattern);
  int ListCount() const { return static_cast<int>(files_.size()); }
  std::wstring List(int index) const;
  int ListIndex() const { return peer_->Selected(); }
  // -1 clears the selection; other values outside the list raise Invalid property value (380). A new
  // selection raises Click.
  void SetListIndex(int index);
  std::wstring FileName() const;  // the selected file's name, or empty
  // Reads the folder again; the selected file stays selected if it is still there.
  void Refresh();
  bool Enabled() const { return peer_->enabled(); }
  void SetEnabled(bool on) { peer_->SetEnabled(on); }
  void SetFocus() { peer_->SetFocus(); }
  uint32_t hWnd() const { return peer_->handle(); }
  std::function<void()> Click;
  void DisplayChanged() { place_.Apply(*peer_); }

 private:
  void RaiseClick();
  std::unique_ptr<ListBoxPeer> peer_;
  StandardPlace place_;
  std::wstring path_;
  std::wstring pattern_ = L"*.*";
  std::vector<std::wstring> files_;
};

class VScrollBar {
 public:
  VScrollBar(NativeWindow& parent, double left, double top, double width, double height);
  int Value() const { return value_; }
  // Outside Min..Max raises Invalid property value (380); a new value raises Change.
  void SetValue(int value);
  int Max() const { return max_; }
  // A value outside the new range moves to its end, with Change.
  void SetMax(int maximum);
  int SmallChange = 1;
  int LargeChange = 1;
  uint32_t hWnd() const { return peer_->handle(); }
  std::function<void()> Change;  // the value changed
  std::function<void()> Scroll;  // the thumb is being dragged
  void DisplayChanged() { place_.Apply(*peer_); }

 private:
  void OnRequest(ScrollRequest request, int position);
  std::unique_ptr<ScrollBarPeer> peer_;
  StandardPlace place_;
  int value_ = 0, min_ = 0, max_ = 32767;
};

}  // namespace kv
