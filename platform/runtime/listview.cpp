/*
 * Wraps a list-view peer, keeping columns in twips and rows as text. Column widths are converted
 * at the parent window's resolution whenever they are applied, again after display changes. When
 * rows are replaced, the selection is put back on the row whose first cell matches the old
 * selected row's.
 */
#include "platform/runtime/listview.h"

#include "platform/base/errors.h"
#include "platform/gfx/units.h"

namespace kv {

ListView::ListView(NativeWindow& parent, double left, double top, double width, double height, const Font& font)
    : peer_(CreateListViewPeer(parent, [this] {
        // The peer's click callback reaches Click through TryStep, only when a handler is set.
        if (Click) TryStep([&] { Click(); });
      })) {
  place_ = {&parent, left, top, width, height, font};
  place_.Apply(*peer_);
}

void ListView::SetColumns(std::vector<Column> columns) {
  columns_ = std::move(columns);
  ApplyColumns();
}

void ListView::ApplyColumns() {
  const double tpp = TwipsPerPixelAt(place_.parent->dpi());
  std::vector<ListViewPeer::Column> shown;
  for (const Column& c : columns_) shown.push_back({c.title, ToPixels(c.width, tpp)});
  peer_->SetColumns(shown);
}

void ListView::SetRows(std::vector<std::vector<std::wstring>> rows) {
  // The selected row's first cell is read before the rows are replaced; an empty first cell means
  // nothing is restored.
  const std::wstring selected = ListIndex() >= 0 && !Row(ListIndex()).empty() ? Row(ListIndex())[0] : L"";
  rows_ = std::move(rows);
  peer_->SetRows(rows_);
  for (size_t i = 0; i < rows_.size(); ++i)
    if (!selected.empty() && !rows_[i].empty() && rows_[i][0] == selected) peer_->SetSelected(static_cast<int>(i));
}

const std::vector<std::wstring>& ListView::Row(int index) const {
  static const std::vector<std::wstring> none;
  // Out-of-range indexes get a shared empty row instead of touching rows_.
  return index >= 0 && index < ListCount() ? rows_[static_cast<size_t>(index)] : none;
}

void ListView::SetAccessibleName(const std::wstring& caption) {
  std::wstring name;
  for (size_t i = 0; i < caption.size(); ++i) {
    // An & is skipped and the character after it kept: "&File" becomes "File", "A&&B" becomes
    // "A&B", and a trailing & is dropped.
    if (caption[i] == L'&' && ++i == caption.size()) break;
    name.push_back(caption[i]);
  }
  peer_->SetName(name);
}

void ListView::SetListIndex(int index) {
  // Valid values run from -1 to ListCount() - 1.
  if (index < -1 || index >= ListCount()) Raise(kErrInvalidProperty);
  peer_->SetSelected(index);
}

void ListView::DisplayChanged() {
  place_.Apply(*peer_);
  // Columns are applied again because their pixel widths depend on the resolution.
  ApplyColumns();
}

}  // namespace kv
