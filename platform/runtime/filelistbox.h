#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/picture.h"
#include "platform/os/peers.h"
#include "platform/runtime/standardplace.h"

namespace kv {

// The files of one folder that match a pattern, sorted without regard to case.
class FileListBox {
 public:
  FileListBox(NativeWindow& parent, double left, double top, double width, double height, const Font& font);
  const std::wstring& Path() const { return path_; }
  // A folder that does not exist raises Path not found (76) and leaves the list as it was.
  void SetPath(const std::wstring& path);
  void SetPattern(const std::wstring& pattern);
  int ListCount() const { return static_cast<int>(files_.size()); }
  std::wstring List(int index) const;
  int ListIndex() const { return peer_->Selected(); }
  // -1 clears the selection; other values outside the list raise Invalid property value (380). A new
  // selection raises Click.
  void SetListIndex(int index);
  std::wstring FileName() const;  // the selected file's name, or empty
  // Reads the folder again; the selected file stays selected if it is still there.
  void Refresh();
  bool Enabled() const { return peer_->enabled(); }
  void SetEnabled(bool on) { peer_->SetEnabled(on); }
  void SetFocus() { peer_->SetFocus(); }
  uint32_t hWnd() const { return peer_->handle(); }
  std::function<void()> Click;
  void DisplayChanged() { place_.Apply(*peer_); }

 private:
  void RaiseClick();
  std::unique_ptr<ListBoxPeer> peer_;
  StandardPlace place_;
  std::wstring path_;
  std::wstring pattern_ = L"*.*";
  std::vector<std::wstring> files_;
};

}  // namespace kv
