#pragma once
// The main window as the program starts it, on a fresh headless backend, for tests of its parts.
#include <gtest/gtest.h>

#include <memory>

#include "app/frmindex.h"
#include "app/idioma.h"
#include "platform/os/headless/headless.h"

namespace kv::testing {

class MainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    app::SetTitle(L"Kelvane");
    window = frmindex::Create(frmindex::StoredFormData());
    window->Show();
  }
  void TearDown() override { window.reset(); }
  std::unique_ptr<frmindex> window;
};

}  // namespace kv::testing
