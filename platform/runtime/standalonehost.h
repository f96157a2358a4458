#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/picture.h"
#include "platform/gfx/units.h"
#include "platform/os/window.h"
#include "platform/runtime/controlhost.h"

namespace kv {

// A host for controls outside any form (tools, tests, benchmarks): a hidden top-level window that
// records the settings-changed notifications.
class StandaloneHost : public ControlHost {
 public:
  StandaloneHost(int widthPx = 800, int heightPx = 600);
  ~StandaloneHost() override;
  NativeWindow* HostWindow() override { return window_.get(); }
  FontRef AmbientFont() override { return font; }
  void PropertyChanged(UserControl&, const std::wstring& key) override { changes.push_back(key); }
  void MoveFocus(UserControl&, bool) override {}
  NativeWindow& window() { return *window_; }

  FontRef font;
  std::vector<std::wstring> changes;

 private:
  WindowEvents events_;
  std::unique_ptr<NativeWindow> window_;
};

}  // namespace kv
