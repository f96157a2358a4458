/*
 * Keeps elements as owned pointers indexed by subscript, with empty slots for indexes not loaded;
 * Count is one past the highest slot that is filled.
 */
#include "platform/runtime/windowlesspicturearray.h"

#include "platform/base/errors.h"
#include "platform/gfx/paths.h"
#include "platform/gfx/units.h"

namespace kv {

WindowlessPictureBox& WindowlessPictureArray::operator()(int index) {
  if (index < 0 || index >= Count() || !items_[static_cast<size_t>(index)]) Raise(kErrSubscript);
  return *items_[static_cast<size_t>(index)];
}

WindowlessPictureBox& WindowlessPictureArray::Load(int index) {
  if (index < 0) Raise(kErrSubscript);
  if (index < Count() && items_[static_cast<size_t>(index)]) Raise(kErrInvalidProperty, L"Object already loaded");
  // Loading past the end grows the vector with empty slots: Load(5) on a one-element array makes
  // Count 6.
  if (index >= Count()) items_.resize(static_cast<size_t>(index) + 1);
  auto item = std::make_unique<WindowlessPictureBox>(container_, index);
  if (index > 0 && items_[0]) {
    const WindowlessPictureBox& first = *items_[0];
    item->Move(first.Left(), first.Top(), first.Width(), first.Height());
    item->SetBackColor(first.BackColor());
    item->SetPicture(first.Picture());
    item->Tag = first.Tag;
  }
  items_[static_cast<size_t>(index)] = std::move(item);
  return *items_[static_cast<size_t>(index)];
}

void WindowlessPictureArray::Unload(int index) {
  // Element 0 can never be unloaded.
  if (index <= 0 || index >= Count() || !items_[static_cast<size_t>(index)]) Raise(kErrSubscript);
  // Trailing empty slots are then dropped, so unloading 5 from filled slots 0, 2 and 5 leaves
  // Count 3.
  items_[static_cast<size_t>(index)].reset();
  while (!items_.empty() && !items_.back()) items_.pop_back();
}

}  // namespace kv
