/*
 * Implements the run time's windowed objects: the application title and message box, a drawing
 * surface over a native window's pixels, timers, windowless labels, user controls in child
 * windows, and forms. Positions and sizes are kept in twips and turned into pixels through a
 * twips-per-pixel value. A form recomputes that value when the display resolution changes and
 * passes it to its surface, labels and controls. Labels have no window: on any label change the
 * form clears its surface and redraws every label. Native events enter through the On* methods and
 * go either to an attached designer or to the object's handlers.
 */
#include "platform/forms.h"

#include <algorithm>
#include <cmath>

#include "platform/errors.h"
#include "platform/scaling.h"
#include "platform/units.h"

namespace kv {

namespace {
std::wstring& TitleStorage() {
  // The static local is created on first use, so the title starts as "Project1" until SetTitle
  // replaces it.
  static std::wstring title = L"Project1";
  return title;
}
}  // namespace

const std::wstring& app::Title() { return TitleStorage(); }
void app::SetTitle(std::wstring title) { TitleStorage() = std::move(title); }

int MsgBox(const std::wstring& prompt, int flags, const std::optional<std::wstring>& title) {
  // Without a title of its own, the box shows the application's current title.
  return backend::ShowMessageBox(prompt, flags, title.value_or(app::Title()));
}

void DoEvents() { backend::DoEvents(); }

// ---------------------------------------------------------------- DrawingSurface

DrawingSurface::DrawingSurface(SurfaceStore& store) : store_(store) { PaintBackground(); }

// The store can swap its pixel buffer. When it does, or on the first call, a new bitmap is made
// over the current buffer and selected into a memory DC, which is created only once. The last
// buffer seen is recorded so later calls reuse the selection.
Handle DrawingSurface::hDC() {
  auto current = store_.pixels();
  if (current != buffer_ || !dc_) {
    if (!dc_) dc_.reset(gdi::CreateCompatibleDC(0));
    ScopedBitmap fresh(gdi::CreateBitmapOver(current));
    // The selection is released before bitmap_ is reassigned, so the bitmap being destroyed is no
    // longer selected into the DC.
    selected_.reset();  // the old bitmap goes out before it is deleted
    selected_ = ScopedSelect(dc_.get(), fresh.get());
    bitmap_ = std::move(fresh);
    buffer_ = current;
  }
  return dc_.get();
}

PixelBuffer& DrawingSurface::pixels() {
  // Calls hDC so that buffer_ points at the store's current pixels before they are used.
  hDC();
  return *buffer_;
}

// The back colour fills the whole buffer, then the picture is copied at the top-left corner. A
// picture without pixels leaves only the colour.
void DrawingSurface::PaintBackground() {
  PixelBuffer& px = pixels();
  px.Fill(ResolveColour(backColor_));
  if (picture_)
    if (const PixelBuffer* pic = picture_->pixels()) px.CopyFrom(*pic, 0, 0);
  Changed();
}

void DrawingSurface::SetBackColor(Colour colour) {
  backColor_ = colour;
  PaintBackground();
}

void DrawingSurface::SetPicture(PictureRef picture) {
  picture_ = std::move(picture);
  PaintBackground();
}

void DrawingSurface::Cls() {
  PaintBackground();
  // The print position returns to the top-left corner along with the cleared drawing.
  CurrentX = CurrentY = 0;
}

// Draws in the fore colour between points given in twips. Points outside the buffer are skipped,
// but tracing goes on. Equal end points draw nothing. For (0,0) to (3,0), pixels 0, 1 and 2 are
// set, and the pen then rests at the end point in twips.
void DrawingSurface::Line(double x1, double y1, double x2, double y2) {
  PixelBuffer& px = pixels();
  const Colour c = ResolveColour(foreColor_);
  const double tpp = twipsPerPixel_;
  int ax = ToPixels(x1, tpp), ay = ToPixels(y1, tpp), bx = ToPixels(x2, tpp), by = ToPixels(y2, tpp);
  // Bresenham, end point excluded as GDI's LineTo does.
  int dx = std::abs(bx - ax), sx = ax < bx ? 1 : -1;
  int dy = -std::abs(by - ay), sy = ay < by ? 1 : -1;
  int err = dx + dy;
  while (!(ax == bx && ay == by)) {
    if (px.Contains(ax, ay)) px.Set(ax, ay, c);
    int e2 = 2 * err;
    if (e2 >= dy) { err += dy; ax += sx; }
    if (e2 <= dx) { err += dx; ay += sy; }
  }
  CurrentX = x2;
  CurrentY = y2;
  Changed();
}

void DrawingSurface::Print(const std::wstring& text) {
  const double tpp = twipsPerPixel_;
  // The store's resolution is refreshed from the current scale so the text is drawn at the size
  // the measurement below assumes.
  store_.dpi = DpiOf(tpp);
  if (!text.empty())
    store_.DrawTextAt(ToPixels(CurrentX, tpp), ToPixels(CurrentY, tpp), text, font, ResolveColour(foreColor_));
  const TextExtent e = MeasureText(font, text, store_.dpi);
  // The measured height in pixels becomes twips: 13 pixels at 15 twips per pixel moves down 195.
  // Empty text still moves down by its measured height.
  CurrentY += static_cast<double>(e.height) * tpp;
  CurrentX = 0;
  Changed();
}

PictureRef DrawingSurface::Image() { return Picture::FromPixels(pixels()); }

// Only records the scale; nothing is repainted here.
void DrawingSurface::SetTwipsPerPixel(double twipsPerPixel) {
  twipsPerPixel_ = twipsPerPixel;
  store_.dpi = DpiOf(twipsPerPixel);
}

// Keeps the existing drawing and fills only newly exposed strips with the back colour. Going from
// 100x50 to 120x60 fills columns 100 to 119 at full height, then rows 50 to 59 at full width.
// Shrinking fills nothing.
void DrawingSurface::Resized(int oldWidthPx, int oldHeightPx) {
  PixelBuffer& px = pixels();
  const Colour bg = ResolveColour(backColor_);
  if (px.width() > oldWidthPx) px.FillRect(oldWidthPx, 0, px.width() - oldWidthPx, px.height(), bg);
  if (px.height() > oldHeightPx) px.FillRect(0, oldHeightPx, px.width(), px.height() - oldHeightPx, bg);
  Changed();
}

// ---------------------------------------------------------------- Timer

Timer::Timer(int intervalMs, std::function<void()> onTimer)
    : interval_(intervalMs), peer_(CreateTimerPeer(intervalMs, std::move(onTimer))) {}

void Timer::SetEnabled(bool on) {
  enabled_ = on;
  // The flag is kept for reading, and the peer does the actual starting and stopping.
  peer_->SetEnabled(on);
}

// ---------------------------------------------------------------- Label

Label::Label(std::wstring name, Form* form) : name_(std::move(name)), form_(form), font_(std::make_shared<Font>()) {}

// An auto-sized label is remeasured before the form redraws all its labels. A label with no form
// is only remeasured.
void Label::Changed() {
  if (autoSize_) Remeasure();
  if (form_) form_->RepaintLabels();
}

void Label::Remeasure() {
  // A label with no form measures at the fixed kTwipsPerPixel scale.
  const double tpp = form_ ? form_->TwipsPerPixel() : kTwipsPerPixel;
  const TextExtent e = MeasureText(*font_, caption_, DpiOf(tpp));
  width_ = static_cast<double>(e.width) * tpp;
  height_ = static_cast<double>(e.height) * tpp;
}

void Label::SetCaption(std::wstring caption) {
  caption_ = std::move(caption);
  Changed();
  // The form is told of the new caption only after the label has been remeasured and redrawn.
  if (form_) form_->LabelNameChanged(*this);
}

void Label::SetFont(FontRef font) {
  // A null font raises Object required, and the current font stays.
  if (!font) Raise(kErrObjectRequired);
  font_ = std::move(font);
  Changed();
}

void Label::SetForeColor(Colour c) {
  foreColor_ = c;
  Changed();
}

void Label::SetAutoSize(bool on) {
  autoSize_ = on;
  Changed();
}

void Label::Move(double left, double top, double width, double height) {
  Left = left;
  Top = top;
  width_ = width;
  height_ = height;
  // With AutoSize on, Changed remeasures and replaces the width and height just set.
  Changed();
}

// ---------------------------------------------------------------- UserControl

UserControl::UserControl(std::wstring name, ControlHost& host, double left, double top, double width, double height)
    : name_(std::move(name)), host_(host), left_(left), top_(top), width_(width), height_(height) {
  // The child window is created at the pixel bounds of the given twips, inside the host's window.
  // The surface draws into that window's pixels.
  const double tpp = host.TwipsPerPixel();
  WindowSpec shape;
  shape.parent = host.HostWindow();
  shape.text = name_;
  shape.x = ToPixels(left, tpp);
  shape.y = ToPixels(top, tpp);
  shape.width = ToPixels(width, tpp);
  shape.height = ToPixels(height, tpp);
  shape.tabStop = true;
  window_ = CreateNativeWindow(shape, this);
  surface_ = std::make_unique<DrawingSurface>(window_->surface());
  surface_->SetTwipsPerPixel(tpp);
  // Every change on the surface requests a repaint of the control's window, so drawing appears
  // without a Refresh call.
  surface_->onChanged = [this] { window_->Invalidate(); };
}

// Stored twips are kept and turned into pixels at the new scale. The old pixel size is taken first
// so that only newly exposed area is filled.
void UserControl::DisplayChanged() {
  const double tpp = TwipsPerPixel();
  const int oldW = surface_->widthPx(), oldH = surface_->heightPx();
  surface_->SetTwipsPerPixel(tpp);
  // The twips stay: OnResized finds the window at their size and reports nothing.
  window_->SetBounds(ToPixels(left_, tpp), ToPixels(top_, tpp), ToPixels(width_, tpp), ToPixels(height_, tpp));
  surface_->Resized(oldW, oldH);
  Dispatch([&] { UserControl_DisplayChanged(); });
}

UserControl::~UserControl() = default;

void UserControl::Move(double left, double top, double width, double height) {
  // Only a change in width or height counts as a resize. A move alone fires no Resize event and
  // fills nothing.
  const bool resized = width != width_ || height != height_;
  const int oldW = surface_->widthPx(), oldH = surface_->heightPx();
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  const double tpp = TwipsPerPixel();
  window_->SetBounds(ToPixels(left, tpp), ToPixels(top, tpp), ToPixels(width, tpp), ToPixels(height, tpp));
  if (resized) {
    surface_->Resized(oldW, oldH);
    Dispatch([&] { UserControl_Resize(); });
  }
}

void UserControl::Refresh() { window_->Invalidate(); }

void UserControl::SetVisible(bool on) {
  visible_ = on;
  window_->SetVisible(on);
}

// Counts nested presses. A release that comes in while a press handler is still running (for
// example, from DoEvents inside MouseDown) is held here. Held releases are delivered in arrival
// order once the outermost press returns, so MouseUp never runs inside its own MouseDown.
void PressGuard::Pressing(const std::function<void()>& press, const std::function<void(const Release&)>& deliver) {
  ++depth_;
  press();
  if (--depth_ > 0) return;
  std::vector<Release> held;
  // The list is emptied before delivery. With depth back at zero, releases arriving during
  // delivery go straight through instead of being held.
  held.swap(held_);
  for (const Release& r : held) deliver(r);
}

bool PressGuard::Hold(const Release& release) {
  // Outside a press nothing is held, and the caller delivers the release at once.
  if (depth_ == 0) return false;
  held_.push_back(release);
  return true;
}

// Returns true when a designer is attached. The point is sent to it in form pixels: a control at
// 1500 twips with 15 twips per pixel, clicked at x = 4, reports 104.
bool UserControl::ToDesigner(int button, int shift, int x, int y) {
  DesignInput* designer = host_.Designer();
  if (!designer) return false;
  // Form coordinates: the control's position plus the point inside it.
  Dispatch([&] { designer->DesignMouseDown(this, nullptr, button, shift, ToPixels(left_, TwipsPerPixel()) + x,
                                      ToPixels(top_, TwipsPerPixel()) + y);
  });
  return true;
}

void UserControl::OnMouseDown(int button, int shift, int x, int y) {
  if (ToDesigner(button, shift, x, y)) return;
  guard_.Pressing(
      [&] {
        // A left press moves the focus here first, as on a push button; the focus handlers may
        // already let the release through.
        if (button == kButtonLeft && TabStop && !HasFocus()) Dispatch([&] { SetFocus(); });
        Dispatch([&] {
          // Pixel coordinates become twips for the handler: 10 pixels at 15 twips per pixel is
          // 150.
          UserControl_MouseDown(static_cast<int16_t>(button), static_cast<int16_t>(shift),
                                static_cast<float>(x * TwipsPerPixel()), static_cast<float>(y * TwipsPerPixel()));
        });
      },
      [this](const PressGuard::Release& r) { DispatchMouseUp(r); });
}
void UserControl::OnMouseMove(int buttons, int shift, int x, int y) {
  if (host_.Designer()) return;
  Dispatch([&] {
    UserControl_MouseMove(static_cast<int16_t>(buttons), static_cast<int16_t>(shift),
                          static_cast<float>(x * TwipsPerPixel()), static_cast<float>(y * TwipsPerPixel()));
  });
}
void UserControl::OnMouseUp(int button, int shift, int x, int y) {
  // While a designer is attached, releases are dropped. During a press, they are held by the
  // guard.
  if (host_.Designer() || guard_.Hold({button, shift, x, y})) return;
  DispatchMouseUp({button, shift, x, y});
}
void UserControl::DispatchMouseUp(const PressGuard::Release& r) {
  Dispatch([&] {
    UserControl_MouseUp(static_cast<int16_t>(r.button), static_cast<int16_t>(r.shift),
                        static_cast<float>(r.x * TwipsPerPixel()), static_cast<float>(r.y * TwipsPerPixel()));
  });
}

void UserControl::OnKeyDown(int keyCode, int shift) {
  if (DesignInput* designer = host_.Designer()) {
    Dispatch([&] { designer->DesignKeyDown(keyCode, shift); });
    return;
  }
  // Tab moves forward through the form's controls and Shift+Tab moves back. Neither reaches the
  // KeyDown handler.
  if (keyCode == 9) {  // Tab belongs to the form's tab order
    host_.MoveFocus(*this, (shift & kShiftKey) == 0);
    return;
  }
  Dispatch([&] {
    int16_t code = static_cast<int16_t>(keyCode);
    UserControl_KeyDown(code, static_cast<int16_t>(shift));
  });
}

void UserControl::OnFocusChanged(bool gained) {
  hasFocus_ = gained;
  // On gain, the host is told first, then EnterFocus runs before GotFocus, followed by the
  // accessibility focus event. On loss, LostFocus runs before ExitFocus.
  if (gained) {
    host_.ControlFocused(*this);
    Dispatch([&] { UserControl_EnterFocus(); });
    Dispatch([&] { UserControl_GotFocus(); });
    NotifyAccessible(AccessibleEvent::kFocus);
  } else {
    Dispatch([&] { UserControl_LostFocus(); });
    Dispatch([&] { UserControl_ExitFocus(); });
  }
}

void UserControl::OnResized() {
  // Sizes set from outside the control (the window was resized by the system).
  const double tpp = TwipsPerPixel();
  const double w = static_cast<double>(window_->width()) * tpp;
  const double h = static_cast<double>(window_->height()) * tpp;
  // Sizes are compared in pixels. After Move or DisplayChanged has set the bounds from stored
  // twips, they match and no event fires.
  if (ToPixels(width_, tpp) == window_->width() && ToPixels(height_, tpp) == window_->height()) return;
  // The old pixel size comes from the stored twips. With width_ 1500 at 15 twips per pixel and a
  // window now 120 pixels wide, width_ becomes 1800 and columns 100 to 119 are filled.
  const int oldW = ToPixels(width_, tpp), oldH = ToPixels(height_, tpp);
  width_ = w;
  height_ = h;
  surface_->Resized(oldW, oldH);
  Dispatch([&] { UserControl_Resize(); });
}

void UserControl::AmbientChanged(const std::wstring& propertyName) {
  Dispatch([&] { UserControl_AmbientChanged(propertyName); });
}

void UserControl::OnShown() {
  Dispatch([&] { UserControl_Show(); });
}

// ---------------------------------------------------------------- StandaloneHost

StandaloneHost::StandaloneHost(int widthPx, int heightPx) : font(MakeFont(L"MS Sans Serif", 8.25)) {
  // A top-level window of the given pixel size, whose events go to events_ rather than to the host
  // itself.
  WindowSpec shape;
  shape.topLevel = true;
  shape.width = widthPx;
  shape.height = heightPx;
  window_ = CreateNativeWindow(shape, &events_);
}

StandaloneHost::~StandaloneHost() = default;

// ---------------------------------------------------------------- Form

Form::Form(std::wstring name, const Style& style)
    : name_(std::move(name)),
      caption_(style.caption),
      clientWidth_(style.clientWidth),
      clientHeight_(style.clientHeight),
      topLevel_(style.parent == nullptr),
      twipsPerPixel_(TwipsPerPixelAt(style.parent ? style.parent->dpi() : backend::SystemDpi())),
      font_(std::make_shared<kv::Font>()) {
  // The starting scale comes from the parent's resolution, or from the system's for a top-level
  // form. Client sizes are turned into window pixels at that scale.
  WindowSpec shape;
  shape.topLevel = style.parent == nullptr;
  shape.parent = style.parent;
  shape.owner = style.owner;
  shape.text = style.caption;
  shape.width = ToPixels(style.clientWidth, twipsPerPixel_);
  shape.height = ToPixels(style.clientHeight, twipsPerPixel_);
  shape.centred = style.centred;
  shape.fixedBorder = style.fixedBorder;
  shape.minimizeBox = style.minimizeBox;
  shape.maximizeBox = style.maximizeBox;
  shape.iconResource = style.iconResource;
  shape.dialogKeys = style.dialogKeys;
  shape.menu = style.menu;
  shape.controlParent = true;
  window_ = CreateNativeWindow(shape, this);
  // A window that opened on a display of its own resolution lays out its contents there.
  if (window_->dpi() != DpiOf(twipsPerPixel_)) twipsPerPixel_ = TwipsPerPixelAt(window_->dpi());
  surface_ = std::make_unique<DrawingSurface>(window_->surface());
  surface_->SetTwipsPerPixel(twipsPerPixel_);
}

Form::~Form() = default;

// The original picture is kept, and a copy scaled for the current resolution is displayed.
// Repainting the background clears the labels, so they are drawn again.
void Form::SetPicture(PictureRef picture) {
  picture_ = std::move(picture);
  surface_->SetPicture(PictureForDisplay(picture_, twipsPerPixel_));
  RepaintLabels();
}

// A child form resizes its own window from its client twips, whereas a top-level window is left at
// the size the system gives it. The picture is rescaled, auto-sized labels are remeasured, each
// control adjusts, and then all labels are redrawn before the form's handler runs.
void Form::ApplyDpi(int dpi) {
  twipsPerPixel_ = TwipsPerPixelAt(dpi);
  surface_->SetTwipsPerPixel(twipsPerPixel_);
  if (!topLevel_)
    window_->SetBounds(0, 0, ToPixels(clientWidth_, twipsPerPixel_), ToPixels(clientHeight_, twipsPerPixel_));
  surface_->SetPicture(PictureForDisplay(picture_, twipsPerPixel_));
  for (auto& l : labels_)
    if (l->AutoSize()) l->Remeasure();
  for (UserControl* c : controls_) c->DisplayChanged();
  RepaintLabels();
  if (DisplayChanged) TryStep([&] { DisplayChanged(); });
}

void Form::SetBackColor(Colour colour) {
  // The background repaint clears the labels, so they are drawn again.
  surface_->SetBackColor(colour);
  RepaintLabels();
}

Label& Form::AddLabel(std::wstring name) {
  labels_.push_back(std::make_unique<Label>(std::move(name), this));
  return *labels_.back();
}

void Form::AddControl(UserControl& control) {
  controls_.push_back(&control);
  // The stable sort keeps the order of addition among controls with equal TabIndex. The order is
  // set only when a control is added.
  std::stable_sort(controls_.begin(), controls_.end(),
                   [](const UserControl* a, const UserControl* b) { return a->TabIndex < b->TabIndex; });
}

// Cls wipes everything on the surface, including Print and Line output, before the labels are
// drawn in the order they were added, later ones over earlier ones. Invisible labels and labels
// with an empty caption are skipped. An opaque label fills its box with its back colour first.
void Form::RepaintLabels() {
  surface_->Cls();
  const double tpp = twipsPerPixel_;
  window_->surface().dpi = DpiOf(tpp);
  for (auto& l : labels_) {
    if (!l->Visible || l->Caption().empty()) continue;
    const int x = ToPixels(l->Left, tpp), y = ToPixels(l->Top, tpp);
    const int w = ToPixels(l->Width(), tpp), h = ToPixels(l->Height(), tpp);
    if (!l->Transparent) surface_->pixels().FillRect(x, y, w, h, ResolveColour(l->BackColor()));
    window_->surface().DrawTextInBox(x, y, w, h, l->Caption(), *l->GetFont(), ResolveColour(l->ForeColor()),
                                     l->Alignment, l->WordWrap);
  }
  // The focus mark on a label is drawn only while the form itself has focus.
  if (focusedLabel_ && hasFocus_ && focusedLabel_->Visible) DrawLabelFocus(*focusedLabel_);
  window_->Invalidate();
}

void Form::SetCaption(std::wstring caption) {
  caption_ = std::move(caption);
  window_->SetText(caption_);
  window_->NotifyAccessible(AccessibleEvent::kNameChange, 0);
}

void Form::Show() {
  window_->SetVisible(true);
  // Focus goes to the first stop in tab order that can take it. If none can, no focus is set.
  for (const TabStop& stop : TabOrder())
    if (CanFocus(stop)) {
      Focus(stop);
      break;
    }
}

void Form::SetFont(FontRef font) {
  if (!font) Raise(kErrObjectRequired);
  font_ = std::move(font);
  // A new form font reaches each control as an ambient change named "Font".
  for (UserControl* c : controls_) c->AmbientChanged(L"Font");
}

void Form::MoveFocus(UserControl& from, bool forward) { MoveFocusFrom({&from, nullptr}, forward); }

Label* Form::LabelAt(int x, int y) {
  // The search runs from the last label added, which is the one drawn on top. Boxes include their
  // left and top edges but not their right and bottom edges.
  for (auto it = labels_.rbegin(); it != labels_.rend(); ++it) {
    Label& l = **it;
    if (!l.Visible) continue;
    const double tpp = twipsPerPixel_;
    const int lx = ToPixels(l.Left, tpp), ly = ToPixels(l.Top, tpp);
    if (x >= lx && y >= ly && x < lx + ToPixels(l.Width(), tpp) && y < ly + ToPixels(l.Height(), tpp)) return &l;
  }
  return nullptr;
}

void Form::OnMouseDown(int button, int shift, int x, int y) {
  // A designer receives every press together with the label under the pointer, which may be null.
  if (designer_) {
    Label* label = LabelAt(x, y);
    TryStep([&] { designer_->DesignMouseDown(nullptr, label, button, shift, x, y); });
    return;
  }
  pressedLabel_ = button == kButtonLeft ? LabelAt(x, y) : nullptr;
}

void Form::OnMouseUp(int button, int, int x, int y) {
  Label* pressed = pressedLabel_;
  pressedLabel_ = nullptr;
  // A click fires only for a left release over the same label that took the left press. The
  // remembered label is cleared either way.
  if (button == kButtonLeft && pressed && LabelAt(x, y) == pressed && pressed->Click) TryStep(pressed->Click);
}

CursorKind Form::OnCursorQuery(int x, int y) {
  if (designer_) return CursorKind::kDefault;
  Label* l = LabelAt(x, y);
  return l ? l->MousePointer : CursorKind::kDefault;
}

bool Form::OnCloseRequest() {
  bool close = true;
  // QueryUnload can veto the close. A close that goes ahead ends the message loop only when
  // closeEndsProgram is set.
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
  // Keys used by links are consumed before the KeyDown handler can see them.
  if (KeyForLinks(keyCode, shift)) return;
  if (KeyDown) TryStep([&] { KeyDown(keyCode, shift); });
}

}  // namespace kv
