#include "stylepage/stylepage.h"

#include <algorithm>

#include "platform/os/backend.h"
#include "platform/base/errors.h"
#include "platform/gfx/paths.h"
#include "platform/gfx/units.h"
#include "skin/stretchskin.h"
#include "skin/themefile.h"
#include "stylepage/previewgrid.h"

namespace kv {

namespace {

constexpr wchar_t kSettingsApp[] = L"Dorrimel";
constexpr wchar_t kSettingsSection[] = L"Button Themes";
// Twips the preview canvas scrolls by an arrow and by a page.
constexpr int kScrollStep = 100, kScrollPage = 1000;
// After the page opens, the wait before it shows the selected button's theme file and style.
constexpr int kFollowDelayMs = 100;

Form::Style PageStyle(NativeWindow* owner) {
  Form::Style style;
  style.caption = L"General";
  style.clientWidth = StylePage::kWidth;
  style.clientHeight = StylePage::kHeight;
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

StylePage::StylePage(std::vector<UserControl*> selected, NativeWindow* owner)
    : PropertyPage(L"shtStyles", PageStyle(owner), std::move(selected)),
      ThemeFileLabel(PlaceLabel(*this, L"Label1", L"Select Theme Type :", 120, 600, 4695, 255)),
      FolderLabel(PlaceLabel(*this, L"Label2", L"Styles Path : (Loads *.Qsk Styles)", 120, 0, 4935, 255)),
      PreviewLabel(PlaceLabel(*this, L"Label6", L"Buttons Preview / Test :", 120, 2040, 1740, 195)),
      FolderBox(window(), 120, 240, 6735, 285, *PageFont()),
      ThemeFileList(window(), 120, 840, 6735, 1005, *PageFont()),
      CutScratch(window(), 1920, 1920, 735, 255, false),
      Viewport(window(), 135, 2280, 6720, 3135, true, true),
      Canvas(Viewport.window(), 0, 0, 6375, 3075),
      CanvasScroll(Viewport.window(), 6405, 0, 255, 3030),
      NormalCells(Canvas),
      HoverCells(Canvas),
      PressedCells(Canvas),
      FollowTimer(kFollowDelayMs, [this] { FollowTimer_Timer(); }) {
  PreviewLabel.SetAutoSize(true);
  FolderBox.SetText(kInitialFolder);
  FolderBox.KeyUp = [this](int16_t& key, int16_t shift) { FolderBox_KeyUp(key, shift); };
  ThemeFileList.SetPattern(L"*.qsk");
  ThemeFileList.Click = [this] { ThemeFileList_Click(); };
  CutScratch.AutoSize = true;
  CanvasScroll.SmallChange = kScrollStep;
  CanvasScroll.LargeChange = kScrollPage;
  CanvasScroll.SetMax(0);
  CanvasScroll.Change = [this] { CanvasScroll_Change(); };
  CanvasScroll.Scroll = [this] { CanvasScroll_Change(); };
  struct Cell {
    WindowlessPictureArray& array;
    double left;
    bool hovers;
  };
  for (const Cell& c : {Cell{NormalCells, 120, true}, Cell{HoverCells, 1560, false}, Cell{PressedCells, 3000, true}}) {
    WindowlessPictureBox& box = c.array.Load(0);
    box.Move(c.left, 120, 1335, 300);
    box.SetBackColor(kSysWindow);
    WireCell(box, c.hovers);
  }
  PropertyPage_Initialize();
  FollowTimer.SetEnabled(true);
  DisplayChanged = [this] { Page_DisplayChanged(); };
}

// Another resolution: the controls at their twips in the new pixels, the previews cut anew for them.
void StylePage::Page_DisplayChanged() {
  FolderBox.DisplayChanged();
  ThemeFileList.DisplayChanged();
  CutScratch.DisplayChanged();
  Viewport.DisplayChanged();
  Canvas.DisplayChanged();
  CanvasScroll.DisplayChanged();
  TryStep([&] { BuildPreview(); });
}

void StylePage::WireCell(WindowlessPictureBox& box, bool hovers) {
  const int k = box.Index();
  if (hovers) box.MouseMove = [this, k](int16_t, int16_t, float, float) { Cell_MouseMove(k); };
  box.MouseDown = [this, k](int16_t button, int16_t, float, float) { Cell_MouseDown(k, button); };
  box.MouseUp = [this, k](int16_t, int16_t, float, float) { Cell_MouseUp(k); };
}

std::vector<SkinnedButton*> StylePage::SelectedButtons() const {
  std::vector<SkinnedButton*> buttons;
  for (UserControl* c : SelectedControls())
    if (auto* b = dynamic_cast<SkinnedButton*>(c)) buttons.push_back(b);
  return buttons;
}

// ---------------------------------------------------------------- folder and theme file

// The folder, from highest precedence down: the saved typed folder, the program folder's "themes",
// the program folder itself, the ThemePath setting, the text the box starts with.
void StylePage::PropertyPage_Initialize() {
  const std::wstring title = app::Title();
  TryStep([&] { SetCaption(title + L" - Select Button Style!"); });
  TryStep([&] { FolderBox.SetText(backend::GetSetting(title, L"Settings", L"ThemePath", FolderBox.Text())); });
  const std::wstring appFolder = backend::ApplicationFolder();
  TryStep([&] {
    if (Finds(appFolder + L"\\*.qsk")) FolderBox.SetText(appFolder);
  });
  TryStep([&] {
    if (Finds(appFolder + L"\\themes\\*.qsk")) FolderBox.SetText(appFolder + L"\\themes");
  });
  TryStep([&] {
    const std::wstring saved = backend::GetSetting(kSettingsApp, kSettingsSection, L"Path", L"");
    if (!saved.empty() && Finds(FolderSearchPattern(saved), true)) FolderBox.SetText(saved);
  });
  TryStep([&] {
    ThemeFileList.SetPath(FolderBox.Text());
    ThemeFileList.Refresh();
  });
}

void StylePage::FolderBox_KeyUp(int16_t&, int16_t) {
  const std::wstring typed = FolderBox.Text();
  TryStep([&] { ThemeFileList.SetPath(typed); });
  TryStep([&] {
    if (!typed.empty() && Finds(JoinPath(typed, L"*.qsk")))
      backend::SaveSetting(kSettingsApp, kSettingsSection, L"Path", typed);
  });
}

void StylePage::ThemeFileList_Click() {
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
    const std::wstring name = ThemeFileList.FileName();
    if (name == LastThemeFile) continue;  // case counts; another folder's file of that name counts too
    const std::wstring path = JoinPath(ThemeFileList.Path(), name);
    TryStep([&] {
      Theme = LoadThemeFile(path, &ThemePictures);
      if (Theme.failure) ShowThemeLoadFailure(*Theme.failure);
    });
    TryStep([] { DoEvents(); });
    TryStep([&] { BuildPreview(); });
    LastThemeFile = name;
  } while (pickAgain_);
  // The list was disabled while the preview was built: the keyboard goes back to it.
  TryStep([&] { ThemeFileList.SetFocus(); });
}

void StylePage::FollowTimer_Timer() {
  const std::vector<SkinnedButton*> buttons = SelectedButtons();
  if (buttons.empty()) {
    TryStep([&] {
      if (ThemeFileList.ListCount() > 0) ThemeFileList.SetListIndex(0);
    });
    FollowTimer.SetEnabled(false);
    return;
  }
  SkinnedButton& first = *buttons.front();
  FollowTimer.SetEnabled(false);
  TryStep([&] { ThemeFileList.SetListIndex(first.theme_file_no()); });
  TryStep([&] {
    SetCaption(app::Title() + L" - Theme File Selected : " + ThemeFileList.FileName() + L" , Style Selected : " +
               std::to_wstring(first.theme_no()));
  });
  TryStep([&] { ThemeFileList_Click(); });
  TryStep([] { DoEvents(); });
  // Scroll until the bottom of the button's style shows in the viewport or the scroll bar is at the
  // end of its range; a style the theme does not have ends it.
  TryStep([&] {
    const int k = first.theme_no();
    while (true) {
      DoEvents();
      WindowlessPictureBox& cell = NormalCells(k);
      if (cell.Top() + cell.Height() + Canvas.Top() <= Viewport.Height()) break;
      const int64_t next = int64_t{CanvasScroll.Value()} + kScrollStep;
      if (next > CanvasScroll.Max()) break;
      CanvasScroll.SetValue(static_cast<int>(next));
    }
  });
}

// ---------------------------------------------------------------- preview grid

void StylePage::BuildPreview() {
  if (ThemePictures.size() < 2) return;  // index 0 holds no picture
  Viewport.SetVisible(false);
  ThemeFileList.SetEnabled(false);
  // Whatever happens below, the viewport and the list come back.
  Finally restore([this] {
    Viewport.SetVisible(true);
    ThemeFileList.SetEnabled(true);
  });
  ClearPreview();
  const int32_t styles = WholeStyles();
  if (styles == 0) return;
  const WindowlessPictureBox& first = NormalCells(0);
  const PreviewGrid grid =
      LayOutPreviewGrid({styles, first.Left(), first.Top(), first.Width(), first.Height(), Viewport.Height()});
  ShowFirstStyle();
  // A scroll bar update costs the window system a millisecond or more, too much for every row. The
  // rows' reaches only grow, so setting the first (where a canvas scrolled further is pulled back)
  // and the last (the one that holds) leaves the canvas and the scroll position as setting each
  // would; a cell that fails leaves the reach of the rows up to its own.
  const CanvasReach* firstReach = nullptr;
  const CanvasReach* lastReach = nullptr;
  auto reachSoFar = [&] {
    if (lastReach && lastReach != firstReach) SetCanvasReach(*lastReach);
  };
  try {
    for (int k = 1; k < styles; ++k) {
      const PreviewCellPlace& place = grid.cells[static_cast<size_t>(k)];
      if (place.reach) {
        lastReach = &*place.reach;
        if (!firstReach) {
          firstReach = lastReach;
          SetCanvasReach(*firstReach);
        }
      }
      AddStyleCell(k, place);
    }
  } catch (...) {
    reachSoFar();
    throw;
  }
  reachSoFar();
  // One row needs no scrolling: a canvas left scrolled by a longer theme would hide it.
  if (grid.oneRow && CanvasScroll.Max() != 0) {
    Canvas.SetHeight(Viewport.Height());
    CanvasScroll.SetMax(0);
  }
}

void StylePage::SetCanvasReach(const CanvasReach& reach) {
  Canvas.SetHeight(reach.canvasHeight);
  CanvasScroll.SetMax(reach.scrollMax);
}

// Only whole styles are shown: a theme whose pictures stop short of a style, or whose load failed
// part-way, shows the styles before that.
int32_t StylePage::WholeStyles() const {
  const int32_t last = static_cast<int32_t>(ThemePictures.size()) - 1;
  auto whole = [&](int32_t t) {
    return t + 2 <= last && t + 2 <= kThemeMaxRecords && ThemePictures[t] && ThemePictures[t + 1] &&
           ThemePictures[t + 2];
  };
  int32_t styles = 0;
  for (int32_t t = 1; whole(t); t += 3) ++styles;
  return styles;
}

// The first cells stay, hidden; the others go.
void StylePage::ClearPreview() {
  NormalCells(0).SetVisible(false);
  PressedCells(0).SetVisible(false);
  HoverCells(0).SetVisible(false);
  for (int i = NormalCells.Count() - 1; i >= 1; --i) {
    NormalCells.Unload(i);
    HoverCells.Unload(i);
    PressedCells.Unload(i);
  }
}

void StylePage::ShowFirstStyle() {
  WindowlessPictureBox& normal = NormalCells(0);
  WindowlessPictureBox& hover = HoverCells(0);
  WindowlessPictureBox& pressed = PressedCells(0);
  normal.SetVisible(true);
  hover.SetVisible(true);
  pressed.SetVisible(true);
  normal.SetBackColor(BackColorOfPage());
  hover.SetBackColor(normal.BackColor());
  pressed.SetBackColor(normal.BackColor());
  hover.Move(normal.Left(), normal.Top());
  pressed.Move(normal.Left(), normal.Top());
  normal.ZOrder();
  DrawPreviewImage(1, normal);
  DrawPreviewImage(2, hover);
  DrawPreviewImage(3, pressed);
  normal.Tag = L"1";
}

// Cell k shows the style whose three pictures start at 3k + 1.
void StylePage::AddStyleCell(int k, const PreviewCellPlace& place) {
  const int32_t t = 3 * k + 1;
  WindowlessPictureBox& normal = NormalCells.Load(k);
  WindowlessPictureBox& hover = HoverCells.Load(k);
  WindowlessPictureBox& pressed = PressedCells.Load(k);
  WireCell(normal, true);
  WireCell(hover, false);
  WireCell(pressed, true);
  normal.SetVisible(true);
  hover.SetVisible(true);
  pressed.SetVisible(true);
  normal.Move(place.left, place.top);
  hover.Move(normal.Left(), normal.Top());
  pressed.Move(normal.Left(), normal.Top());
  normal.ZOrder();
  normal.SetBackColor(BackColorOfPage());
  hover.SetBackColor(BackColorOfPage());
  pressed.SetBackColor(BackColorOfPage());
  normal.Tag = std::to_wstring(t);
  DrawPreviewImage(t, normal);
  DrawPreviewImage(t + 1, hover);
  DrawPreviewImage(t + 2, pressed);
}

void StylePage::DrawPreviewImage(int32_t i, WindowlessPictureBox& box) {
  if (i < 1 || i > kThemeMaxRecords || i >= static_cast<int32_t>(ThemePictures.size())) Raise(kErrSubscript);
  ImageMarginX = Theme.MarginX(i) * kTwipsPerPixel;
  ImageMarginY = Theme.MarginY(i) * kTwipsPerPixel;
  if (i == 1) {
    PreviewHeight = static_cast<int32_t>(box.Height());
    PreviewWidth = static_cast<int32_t>(box.Width());
    CutScratch.Move(CutScratch.Left(), CutScratch.Top(), PreviewWidth, PreviewHeight);
  }
  // Cut for the page's display; scaled up, smoothly, so larger borders are no blocky blow-up.
  const double tpp = CutScratch.TwipsPerPixel();
  // The page keeps the borders and size the stretch settles on; the checks are made now, so a style
  // that cannot be cut ends the grid here, and the cut waits until the cell is first drawn: of a
  // few hundred styles only those scrolled into view are cut.
  const SkinFit asked{ImageMarginX, ImageMarginY, PreviewWidth, PreviewHeight};
  const PictureRef picture = ThemePictures[i];
  const SkinFit fit = FitSkin(picture, asked, tpp != kTwipsPerPixel, tpp);
  ImageMarginX = fit.marginX;
  ImageMarginY = fit.marginY;
  PreviewWidth = fit.width;
  PreviewHeight = fit.height;
  const Colour back = BackColorOfPage();
  box.SetPictureSource([this, picture, asked, tpp, back] {
    CutScratch.Cls();
    StretchSkin(picture, CutScratch.hDC(), asked, tpp != kTwipsPerPixel, back, tpp);
    return CutScratch.Image();
  });
}

// ---------------------------------------------------------------- trying and applying

void StylePage::Cell_MouseMove(int Index) {
  TryStep([&] { HoverCells(Index).ZOrder(); });
  if (HoverIndex == Index) return;
  // The style hovered before goes back to its normal look, if it is still there.
  TryStep([&] { NormalCells(HoverIndex).ZOrder(); });
  HoverIndex = Index;
}

void StylePage::Cell_MouseDown(int Index, int16_t Button) {
  TryStep([&] { PressedCells(Index).ZOrder(); });
  // While a theme file loads, the styles on screen are about to be replaced.
  if (Button == kButtonLeft && !picking_) ApplyStyle(Index);
}

void StylePage::Cell_MouseUp(int Index) {
  TryStep([&] { NormalCells(Index).ZOrder(); });
}

void StylePage::ApplyStyle(int k) {
  int32_t t = 0;
  if (!TryStep([&] { t = std::stoi(NormalCells(k).Tag); })) return;
  // The theme may have lost these pictures since (a later file failed to load).
  if (t < 1 || t + 2 > kThemeMaxRecords || t + 2 >= static_cast<int32_t>(ThemePictures.size())) return;
  // Pictures and margins are taken once: a button's SetSkin lets events run, and a load among them
  // would hand the next button another theme's margins.
  const PictureRef p1 = ThemePictures[t], p2 = ThemePictures[t + 1], p3 = ThemePictures[t + 2];
  const std::wstring cords = Theme.StyleCoordinates(t);
  int16_t file = 0;
  if (!TryStep([&] { file = CInt(ThemeFileList.ListIndex()); })) return;
  for (SkinnedButton* b : SelectedButtons()) {
    // One button that fails does not keep the others from their new style.
    TryStep([&] { b->SetSkin(p1, p2, p3, cords, file, CInt(k), false); });
  }
}

void StylePage::CanvasScroll_Change() { Canvas.SetTop(-CanvasScroll.Value()); }

}  // namespace kv
