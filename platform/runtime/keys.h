#pragma once
// The key codes the run time's key events carry: the Windows virtual-key codes. A letter's code is
// its capital letter ('S').

namespace kv {

enum VirtualKey : int {
  kKeyTab = 9,
  kKeyReturn = 13,
  kKeySpace = 32,
  kKeyLeft = 37,
  kKeyUp = 38,
  kKeyRight = 39,
  kKeyDown = 40,
  kKeyF4 = 115,
};

}  // namespace kv
