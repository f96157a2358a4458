#pragma once
// Helpers for tests of one button outside a form.
#include <memory>
#include <string>
#include <vector>

#include "button/skinnedbutton.h"
#include "platform/os/headless/headless.h"

namespace kv::testing {

// Visible, so the pointer can be over its controls.
class TestHost : public StandaloneHost {
 public:
  TestHost() { window().SetVisible(true); }
};

// A bitmap picture filled with one colour.
inline PictureRef SolidPicture(int w, int h, Colour c) {
  PixelBuffer px(w, h);
  px.Fill(c);
  return Picture::FromPixels(px);
}

// A 40 x 20 pixel button (600 x 300 twips) at (15, 15) pixels of the host: restored and enabled, its
// three looks plain colours that tell them apart.
inline std::unique_ptr<SkinnedButton> TestButton(StandaloneHost& host) {
  auto b = std::make_unique<SkinnedButton>(L"cmd", host, 225, 225, 600, 300);
  b->ReadProperties(PropertyBag());
  b->SetEnabled(true);
  b->SetSkin(SolidPicture(40, 20, Rgb(1, 0, 0)), SolidPicture(40, 20, Rgb(2, 0, 0)), SolidPicture(40, 20, Rgb(3, 0, 0)),
             L"600,300,60,60,60,60,60,60", 0, 0, true);
  return b;
}

}  // namespace kv::testing
