#pragma once
// A host form stand-in for one button: records the settings-changed notifications.
#include <memory>
#include <string>
#include <vector>

#include "button/ctlButton.h"
#include "platform/headless/headless.h"

namespace kv::testing {

class TestHost : public ControlHost {
 public:
  TestHost() {
    WindowSpec spec;
    spec.topLevel = true;
    spec.width = 800;
    spec.height = 600;
    window = CreateNativeWindow(spec, &events);
    window->SetVisible(true);
  }
  NativeWindow* HostWindow() override { return window.get(); }
  FontRef AmbientFont() override { return font; }
  void PropertyChanged(UserControl&, const std::wstring& key) override { changes.push_back(key); }
  void MoveFocus(UserControl&, bool) override {}

  WindowEvents events;
  std::unique_ptr<NativeWindow> window;
  FontRef font = MakeFont(L"MS Sans Serif", 8.25);
  std::vector<std::wstring> changes;
};

// A bitmap picture filled with one colour.
inline PictureRef SolidPicture(int w, int h, Colour c) {
  PixelBuffer px(w, h);
  px.Fill(c);
  return Picture::FromPixels(px);
}

}  // namespace kv::testing
