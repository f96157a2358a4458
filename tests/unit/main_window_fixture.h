#pragma once
// The main window as the program starts it, on a fresh headless backend, for tests of its parts.
#include <gtest/gtest.h>

#include <memory>

#include "app/mainwindow.h"
#include "app/texts.h"
#include "platform/os/headless/headless.h"

namespace kv::testing {

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    app::SetTitle(L"Kelvane");
    window = kv::MainWindow::Create(kv::MainWindow::StoredFormData());
    window->Show();
  }
  void TearDown() override { window.reset(); }
  std::unique_ptr<kv::MainWindow> window;
};

}  // namespace kv::testing
