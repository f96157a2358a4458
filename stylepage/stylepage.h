#pragma once
// The skinned button's property page: pick a folder of theme files, load one, see every style of it
// as a live preview, try the styles with the mouse and give the clicked one to the selected buttons.
#include <cstdint>
#include <string>
#include <vector>

#include "button/skinnedbutton.h"
#include "platform/runtime/controls.h"
#include "platform/runtime/forms.h"
#include "skin/themefile.h"
#include "stylepage/previewgrid.h"

namespace kv {

// A page shown by a designer, in a window of its own, for the controls selected there.
class PropertyPage : public Form {
 public:
  PropertyPage(std::wstring name, const Style& style, std::vector<UserControl*> selected)
      : Form(std::move(name), style), selected_(std::move(selected)) {
    closeEndsProgram = false;
  }
  const std::vector<UserControl*>& SelectedControls() const { return selected_; }

 private:
  std::vector<UserControl*> selected_;
};

class StylePage : public PropertyPage {
 public:
  // The page's client area in twips.
  static constexpr double kWidth = 7020, kHeight = 5580;
  static constexpr wchar_t kInitialFolder[] = L"C:\\Program Files\\Quillary\\themes";

  // `owner`: the designer window the page stays above (none in tests).
  StylePage(std::vector<UserControl*> selected, NativeWindow* owner = nullptr);

  // ---- page members
  // The theme file loaded last: its pictures (ThemePictures) and their borders.
  ThemeSet Theme{{}, {}, {}, std::nullopt};
  std::vector<PictureRef>& ThemePictures = Theme.pictures;
  std::wstring LastThemeFile;
  int32_t PreviewWidth = 0, PreviewHeight = 0;
  int32_t ImageMarginX = 0, ImageMarginY = 0;
  int32_t HoverIndex = 0;

  // ---- controls
  Label& ThemeFileLabel;
  Label& FolderLabel;
  Label& PreviewLabel;
  TextBox FolderBox;          // the folder of theme files, typed or found
  FileListBox ThemeFileList;  // the theme files in it; a click loads one
  PictureBox CutScratch;      // hidden: each preview image is cut here, then handed to its cell
  PictureBox Viewport;        // the visible window onto the grid, holding the canvas and the scroll bar
  PictureBox Canvas;          // the whole grid, as tall as its rows; scrolling moves it up
  VScrollBar CanvasScroll;
  // One cell per style, three images on top of each other: the one in front shows the look.
  WindowlessPictureArray NormalCells, HoverCells, PressedCells;
  Timer FollowTimer;  // once, after opening: goes to the selected button's theme file and style

  // ---- the page's own procedures
  void BuildPreview();
  void DrawPreviewImage(int32_t i, WindowlessPictureBox& box);

  // ---- event handlers
  void PropertyPage_Initialize();
  void FollowTimer_Timer();
  void FolderBox_KeyUp(int16_t& KeyCode, int16_t Shift);
  void ThemeFileList_Click();
  void Cell_MouseMove(int Index);
  void Cell_MouseDown(int Index, int16_t Button);
  void Cell_MouseUp(int Index);
  void CanvasScroll_Change();
  void Page_DisplayChanged();

 private:
  void WireCell(WindowlessPictureBox& box, bool hovers);
  int32_t WholeStyles() const;
  void ClearPreview();
  void ShowFirstStyle();
  void AddStyleCell(int k, const PreviewCellPlace& place);
  void SetCanvasReach(const CanvasReach& reach);
  void ApplyStyle(int k);
  Colour BackColorOfPage() { return surface().BackColor(); }
  std::vector<SkinnedButton*> SelectedButtons() const;

  bool picking_ = false;    // a theme file is being loaded and shown
  bool pickAgain_ = false;  // the user picked another file meanwhile
};

}  // namespace kv
