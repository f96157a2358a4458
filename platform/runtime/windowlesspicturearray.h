#pragma once
#include <memory>
#include <vector>

#include "platform/runtime/windowlesspicturebox.h"

namespace kv {

// A control array of windowless picture boxes: element 0 exists from the start; others are loaded
// with the settings of element 0 and unloaded again.
class WindowlessPictureArray {
 public:
  WindowlessPictureArray(PictureBox& container) : container_(container) {}
  WindowlessPictureBox& operator()(int index);  // Subscript out of range (9) for an absent element
  int Count() const { return static_cast<int>(items_.size()); }
  WindowlessPictureBox& Load(int index);  // a new element, hidden, as element 0 is set
  void Unload(int index);

 private:
  PictureBox& container_;
  std::vector<std::unique_ptr<WindowlessPictureBox>> items_;
};

}  // namespace kv
