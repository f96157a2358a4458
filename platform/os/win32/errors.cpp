/*
 * Keeps one parked exception and a count of nested Sync calls. ParkCurrentException stores the
 * first error while a Sync is under way; with none it shows the error in a task-modal box and ends
 * the process with code 1. RaiseParked rethrows and clears it, and DropParkedAtTop discards it
 * once the outermost Sync unwinds. ModalScope zeroes the count during a modal loop and restores it
 * afterwards.
 */
#include "platform/os/win32/errors.h"

#include <utility>

#include "platform/base/errors.h"
#include "platform/os/apptitle.h"

namespace kv::win32 {

namespace {

std::exception_ptr g_parked;
int g_syncDepth = 0;

[[noreturn]] void ReportFatal(std::exception_ptr error) {
  std::wstring text = L"Run-time error";
  try {
    std::rethrow_exception(error);
  } catch (const RuntimeError& e) {
    text += L" '" + std::to_wstring(e.number()) + L"':\r\n\r\n" + e.description();
  } catch (const std::exception& e) {
    text += L":\r\n\r\n";
    for (const char* p = e.what(); *p; ++p) text.push_back(static_cast<unsigned char>(*p));
  } catch (...) {
  }
  MessageBoxW(nullptr, text.c_str(), app::Title().c_str(), MB_OK | MB_ICONERROR | MB_TASKMODAL);
  ExitProcess(1);
}

}  // namespace

void ParkCurrentException() {
  if (g_syncDepth == 0) ReportFatal(std::current_exception());
  // While one error is parked, later ones are dropped: the first wins.
  if (!g_parked) g_parked = std::current_exception();
}

SyncDepth::SyncDepth() { ++g_syncDepth; }
SyncDepth::~SyncDepth() { --g_syncDepth; }

void RaiseParked() {
  if (g_parked) std::rethrow_exception(std::exchange(g_parked, nullptr));
}

void DropParkedAtTop() {
  if (g_syncDepth == 0) g_parked = nullptr;
}

ModalScope::ModalScope() : saved_(std::exchange(g_syncDepth, 0)) {}
ModalScope::~ModalScope() { g_syncDepth = saved_; }

}  // namespace kv::win32
