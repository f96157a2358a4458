#include "stylepage/shtStyles.h"

#include <algorithm>

#include "platform/os/backend.h"
#include "platform/gfx/errors.h"
#include "platform/gfx/paths.h"
#include "platform/gfx/units.h"
#include "skin/stretchskin.h"
#include "skin/themefile.h"

namespace kv {

namespace {

constexpr wchar_t kSettingsApp[] = L"Dorrimel";
constexpr wchar_t kSettingsSection[] = L"Button Themes";

Form::Style PageStyle(NativeWindow* owner) {
  Form::Style style;
  style.caption = L"General";
  style.clientWidth = shtStyles::kWidth;
  style.clientHeight = shtStyles::kHeight;
  style.owner = owner;
  style.minimizeBox = false;
  style.dialogKeys = true;
  return style;
}

FontRef PageFont() { return MakeFont(L"Tahoma", 8.25); }

Label& PlaceLabel(Form& form, const wchar_t* name, const wchar_t* caption, double left, double top, double width,
                  double height) {
  Label& l = form.AddLabel(name);
  l.SetFont(PageFont());
  l.Move(left, top, width, height);
  l.SetCaption(caption);
  return l;
}

// A search that finds nothing, or cannot be made, finds nothing.
bool Finds(const std::wstring& pattern, bool includeFolders = false) {
  bool found = false;
  TryStep([&] { found = !backend::FindFiles(pattern, includeFolders).empty(); });
  return found;
}

// The box a failed theme load brings up; the pictures read before the failure stay on the page.
void ShowThemeLoadFailure(const std::wstring& failure) {
  MsgBox(L"Error Loading this Theme File! \r\n" + failure, kMbOkOnly);
}

}  // namespace

shtStyles::shtStyles(std::vector<UserControl*> selected, NativeWindow* owner)
    : PropertyPage(L"shtStyles", PageStyle(owner), std::move(selected)),
      Label1(PlaceLabel(*this, L"Label1", L"Select Theme Type :", 120, 600, 4695, 255)),
      Label2(PlaceLabel(*this, L"Label2", L"Styles Path : (Loads *.Qsk Styles)", 120, 0, 4935, 255)),
      Label6(PlaceLabel(*this, L"Label6", L"Buttons Preview / Test :", 120, 2040, 1740, 195)),
      Text1(window(), 120, 240, 6735, 285, *PageFont()),
      File1(window(), 120, 840, 6735, 1005, *PageFont()),
      Picture1(window(), 1920, 1920, 735, 255, false),
      Picture3(window(), 135, 2280, 6720, 3135, true, true),
      Picture2(Picture3.window(), 0, 0, 6375, 3075),
      VScroll1(Picture3.window(), 6405, 0, 255, 3030),
      State1(Picture2),
      State2(Picture2),
      State3(Picture2),
      Timer1(100, [this] { Timer1_Timer(); }) {
  Label6.SetAutoSize(true);
  Text1.SetText(kInitialFolder);
  Text1.KeyUp = [this](int16_t& key, int16_t shift) { Text1_KeyUp(key, shift); };
  File1.SetPattern(L"*.qsk");
  File1.Click = [this] { File1_Click(); };
  Picture1.AutoSize = true;
  VScroll1.SmallChange = 100;
  VScroll1.LargeChange = 1000;
  VScroll1.SetMax(0);
  VScroll1.Change = [this] { VScroll1_Change(); };
  VScroll1.Scroll = [this] { VScroll1_Change(); };
  struct Cell {
    WindowlessPictureArray& array;
    double left;
    bool hovers;
  };
  for (const Cell& c : {Cell{State1, 120, true}, Cell{State2, 1560, false}, Cell{State3, 3000, true}}) {
    WindowlessPictureBox& box = c.array.Load(0);
    box.Move(c.left, 120, 1335, 300);
    box.SetBackColor(kSysWindow);
    WireState(box, c.hovers);
  }
  PropertyPage_Initialize();
  Timer1.SetEnabled(true);
  DisplayChanged = [this] { Page_DisplayChanged(); };
}

// Another resolution: the controls at their twips in the new pixels, the previews cut anew for them.
void shtStyles::Page_DisplayChanged() {
  Text1.DisplayChanged();
  File1.DisplayChanged();
  Picture1.DisplayChanged();
  Picture3.DisplayChanged();
  Picture2.DisplayChanged();
  VScroll1.DisplayChanged();
  TryStep([&] { BuildPreview(); });
}

void shtStyles::WireState(WindowlessPictureBox& box, bool hovers) {
  const int k = box.Index();
  if (hovers) box.MouseMove = [this, k](int16_t, int16_t, float, float) { State_MouseMove(k); };
  box.MouseDown = [this, k](int16_t button, int16_t, float, float) { State_MouseDown(k, button); };
  box.MouseUp = [this, k](int16_t, int16_t, float, float) { State_MouseUp(k); };
}

std::vector<ctlButton*> shtStyles::SelectedButtons() const {
  std::vector<ctlButton*> buttons;
  for (UserControl* c : SelectedControls())
    if (auto* b = dynamic_cast<ctlButton*>(c)) buttons.push_back(b);
  return buttons;
}

// ---------------------------------------------------------------- folder and theme file

// The folder, from highest precedence down: the saved typed folder, the program folder's "themes",
// the program folder itself, the ThemePath setting, the text the box starts with.
void shtStyles::PropertyPage_Initialize() {
  const std::wstring title = app::Title();
  TryStep([&] { SetCaption(title + L" - Select Button Style!"); });
  TryStep([&] { Text1.SetText(backend::GetSetting(title, L"Settings", L"ThemePath", Text1.Text())); });
  const std::wstring appFolder = backend::ApplicationFolder();
  TryStep([&] {
    if (Finds(appFolder + L"\\*.qsk")) Text1.SetText(appFolder);
  });
  TryStep([&] {
    if (Finds(appFolder + L"\\themes\\*.qsk")) Text1.SetText(appFolder + L"\\themes");
  });
  TryStep([&] {
    const std::wstring saved = backend::GetSetting(kSettingsApp, kSettingsSection, L"Path", L"");
    if (!saved.empty() && Finds(FolderSearchPattern(saved), true)) Text1.SetText(saved);
  });
  TryStep([&] {
    File1.SetPath(Text1.Text());
    File1.Refresh();
  });
}

void shtStyles::Text1_KeyUp(int16_t&, int16_t) {
  const std::wstring typed = Text1.Text();
  TryStep([&] { File1.SetPath(typed); });
  TryStep([&] {
    if (!typed.empty() && Finds(JoinPath(typed, L"*.qsk")))
      backend::SaveSetting(kSettingsApp, kSettingsSection, L"Path", typed);
  });
}

void shtStyles::File1_Click() {
  // Loading lets events run, so the user may pick again meanwhile: that pick waits for this one,
  // and the file loaded last is always the one the list shows selected.
  if (picking_) {
    pickAgain_ = true;
    return;
  }
  picking_ = true;
  Finally done([this] { picking_ = false; });
  do {
    pickAgain_ = false;
    const std::wstring name = File1.FileName();
    if (name == LastThemeFile) continue;  // case counts; another folder's file of that name counts too
    const std::wstring path = JoinPath(File1.Path(), name);
    TryStep([&] {
      Theme = LoadThemeFile(path, &ThemePictures);
      if (Theme.failure) ShowThemeLoadFailure(*Theme.failure);
    });
    TryStep([] { DoEvents(); });
    TryStep([&] { BuildPreview(); });
    LastThemeFile = name;
  } while (pickAgain_);
  // The list was disabled while the preview was built: the keyboard goes back to it.
  TryStep([&] { File1.SetFocus(); });
}

void shtStyles::Timer1_Timer() {
  const std::vector<ctlButton*> buttons = SelectedButtons();
  if (buttons.empty()) {
    TryStep([&] {
      if (File1.ListCount() > 0) File1.SetListIndex(0);
    });
    Timer1.SetEnabled(false);
    return;
  }
  ctlButton& first = *buttons.front();
  Timer1.SetEnabled(false);
  TryStep([&] { File1.SetListIndex(first.theme_file_no()); });
  TryStep([&] {
    SetCaption(app::Title() + L" - Theme File Selected : " + File1.FileName() + L" , Style Selected : " +
               std::to_wstring(first.theme_no()));
  });
  TryStep([&] { File1_Click(); });
  TryStep([] { DoEvents(); });
  // Scroll until the bottom of the button's style shows in the viewport or the scroll bar is at the
  // end of its range; a style the theme does not have ends it.
  TryStep([&] {
    const int k = first.theme_no();
    while (true) {
      DoEvents();
      WindowlessPictureBox& cell = State1(k);
      if (cell.Top() + cell.Height() + Picture2.Top() <= Picture3.Height()) break;
      const int64_t next = int64_t{VScroll1.Value()} + 100;
      if (next > VScroll1.Max()) break;
      VScroll1.SetValue(static_cast<int>(next));
    }
  });
}

// ---------------------------------------------------------------- preview grid

void shtStyles::BuildPreview() {
  bool any = false;
  TryStep([&] { any = ThemePictures.size() >= 2; });  // index 0 holds no picture
  if (!any) return;
  Picture3.SetVisible(false);
  File1.SetEnabled(false);
  // Whatever happens below, the viewport and the list come back.
  Finally restore([this] {
    Picture3.SetVisible(true);
    File1.SetEnabled(true);
  });
  State1(0).SetVisible(false);
  State3(0).SetVisible(false);
  State2(0).SetVisible(false);
  for (int i = State1.Count() - 1; i >= 1; --i) {
    State1.Unload(i);
    State2.Unload(i);
    State3.Unload(i);
  }

  // Only whole styles are shown: a theme whose pictures stop short of a style, or whose load
  // failed part-way, shows the styles before that.
  const int32_t last = static_cast<int32_t>(ThemePictures.size()) - 1;
  auto whole = [&](int32_t t) {
    return t + 2 <= last && t + 2 <= 1000 && ThemePictures[t] && ThemePictures[t + 1] && ThemePictures[t + 2];
  };
  if (!whole(1)) return;

  State1(0).SetVisible(true);
  State2(0).SetVisible(true);
  State3(0).SetVisible(true);
  State1(0).SetBackColor(BackColorOfPage());
  State2(0).SetBackColor(State1(0).BackColor());
  State3(0).SetBackColor(State1(0).BackColor());
  State2(0).Move(State1(0).Left(), State1(0).Top());
  State3(0).Move(State1(0).Left(), State1(0).Top());
  State1(0).ZOrder();
  DrawPreviewImage(1, State1(0));
  DrawPreviewImage(2, State2(0));
  DrawPreviewImage(3, State3(0));
  State1(0).Tag = L"1";

  int k = 1;
  for (int32_t t = 4; whole(t); t += 3, ++k) {
    WindowlessPictureBox& s1 = State1.Load(k);
    WindowlessPictureBox& s2 = State2.Load(k);
    WindowlessPictureBox& s3 = State3.Load(k);
    WireState(s1, true);
    WireState(s2, false);
    WireState(s3, true);
    s1.SetVisible(true);
    s2.SetVisible(true);
    s3.SetVisible(true);
    WindowlessPictureBox& previous = State1(k - 1);
    if (k % 4 == 0) {
      s1.Move(State1(0).Left(), previous.Top() + previous.Height() + 50);
      const double bottom = s1.Top() + s1.Height();
      if (bottom > Picture3.Height()) {
        Picture2.SetHeight(bottom + 150);
        VScroll1.SetMax(CInt(Picture2.Height() + 50 - Picture3.Height()));
      } else {
        Picture2.SetHeight(Picture3.Height());
        VScroll1.SetMax(0);
      }
    } else {
      s1.Move(previous.Left() + previous.Width() + 50, previous.Top());
    }
    s2.Move(s1.Left(), s1.Top());
    s3.Move(s1.Left(), s1.Top());
    s1.ZOrder();
    s1.SetBackColor(BackColorOfPage());
    s2.SetBackColor(BackColorOfPage());
    s3.SetBackColor(BackColorOfPage());
    s1.Tag = std::to_wstring(t);
    DrawPreviewImage(t, s1);
    DrawPreviewImage(t + 1, s2);
    DrawPreviewImage(t + 2, s3);
  }
  // One row needs no scrolling: a canvas left scrolled by a longer theme would hide it.
  if (k <= 4 && VScroll1.Max() != 0) {
    Picture2.SetHeight(Picture3.Height());
    VScroll1.SetMax(0);
  }
}

void shtStyles::DrawPreviewImage(int32_t i, WindowlessPictureBox& box) {
  if (i < 1 || i > 1000 || i >= static_cast<int32_t>(ThemePictures.size())) Raise(kErrSubscript);
  ImageMarginX = Theme.MarginX(i) * kTwipsPerPixel;
  ImageMarginY = Theme.MarginY(i) * kTwipsPerPixel;
  if (i == 1) {
    PreviewHeight = static_cast<int32_t>(box.Height());
    PreviewWidth = static_cast<int32_t>(box.Width());
    Picture1.Move(Picture1.Left(), Picture1.Top(), PreviewWidth, PreviewHeight);
  }
  Picture1.Cls();
  // Cut for the page's display; scaled up, smoothly, so larger borders are no blocky blow-up.
  const double tpp = Picture1.TwipsPerPixel();
  // The page keeps the borders and size the stretch settled on.
  const SkinFit asked{ImageMarginX, ImageMarginY, PreviewWidth, PreviewHeight};
  const SkinFit fit =
      StretchSkin(ThemePictures[i], Picture1.hDC(), asked, tpp != kTwipsPerPixel, BackColorOfPage(), tpp);
  ImageMarginX = fit.marginX;
  ImageMarginY = fit.marginY;
  PreviewWidth = fit.width;
  PreviewHeight = fit.height;
  box.SetPicture(Picture1.Image());
}

// ---------------------------------------------------------------- trying and applying

void shtStyles::State_MouseMove(int Index) {
  TryStep([&] { State2(Index).ZOrder(); });
  if (HoverIndex == Index) return;
  // The style hovered before goes back to its normal look, if it is still there.
  TryStep([&] { State1(HoverIndex).ZOrder(); });
  HoverIndex = Index;
}

void shtStyles::State_MouseDown(int Index, int16_t Button) {
  TryStep([&] { State3(Index).ZOrder(); });
  // While a theme file loads, the styles on screen are about to be replaced.
  if (Button == kButtonLeft && !picking_) ApplyStyle(Index);
}

void shtStyles::State_MouseUp(int Index) {
  TryStep([&] { State1(Index).ZOrder(); });
}

void shtStyles::ApplyStyle(int k) {
  int32_t t = 0;
  if (!TryStep([&] { t = std::stoi(State1(k).Tag); })) return;
  // The theme may have lost these pictures since (a later file failed to load).
  if (t < 1 || t + 2 > 1000 || t + 2 >= static_cast<int32_t>(ThemePictures.size())) return;
  // Pictures and margins are taken once: a button's SetSkin lets events run, and a load among them
  // would hand the next button another theme's margins.
  const PictureRef p1 = ThemePictures[t], p2 = ThemePictures[t + 1], p3 = ThemePictures[t + 2];
  const std::wstring cords = Theme.StyleCoordinates(t);
  int16_t file = 0;
  if (!TryStep([&] { file = CInt(File1.ListIndex()); })) return;
  for (ctlButton* b : SelectedButtons()) {
    // One button that fails does not keep the others from their new style.
    TryStep([&] { b->SetSkin(p1, p2, p3, cords, file, CInt(k), false); });
  }
}

void shtStyles::VScroll1_Change() { Picture2.SetTop(-VScroll1.Value()); }

}  // namespace kv
