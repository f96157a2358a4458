#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/picture.h"
#include "platform/os/peers.h"
#include "platform/runtime/standardplace.h"

namespace kv {

// A report list: titled columns, one row per item, at most one selected row. Rows are told apart by
// their first cell, so a selected row stays selected when the rows are given again.
class ListView {
 public:
  struct Column {
    std::wstring title;
    double width = 0;  // twips
  };
  ListView(NativeWindow& parent, double left, double top, double width, double height, const Font& font);
  void SetColumns(std::vector<Column> columns);
  void SetRows(std::vector<std::vector<std::wstring>> rows);
  int ListCount() const { return static_cast<int>(rows_.size()); }
  const std::vector<std::wstring>& Row(int index) const;  // empty when out of range
  int ListIndex() const { return peer_->Selected(); }
  // -1 clears the selection; other values outside the list raise Invalid property value (380).
  void SetListIndex(int index);
  // For screen readers that name a list by its own text rather than by the caption before it: that
  // caption, given as it is, without its & key ("&&" is a plain "&").
  void SetAccessibleName(const std::wstring& caption);
  void SetFocus() { peer_->SetFocus(); }
  bool HasFocus() const { return peer_->HasFocus(); }
  uint32_t hWnd() const { return peer_->handle(); }
  std::function<void()> Click;  // the user selected another row
  void DisplayChanged();

 private:
  void ApplyColumns();
  std::unique_ptr<ListViewPeer> peer_;
  StandardPlace place_;
  std::vector<Column> columns_;
  std::vector<std::vector<std::wstring>> rows_;
};

}  // namespace kv
