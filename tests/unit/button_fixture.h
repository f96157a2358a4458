#pragma once
// Helpers for tests of one button outside a form.
#include <memory>
#include <string>
#include <vector>

#include "button/ctlButton.h"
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

}  // namespace kv::testing
