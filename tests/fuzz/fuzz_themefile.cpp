// Theme files: the whole load (waits, busy flag, failure box) on arbitrary bytes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/os/headless/headless.h"
#include "skin/themefile.h"
#include "skin/waitbusy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static unsigned runs = 0;
  if (++runs % 256 == 0) kv::headless::Reset();  // the recorded message boxes would pile up
  std::vector<kv::PictureRef> pictures(2, kv::Picture::Empty());
  kv::LoadThemeBytes(data, size, pictures);

  if (kv::GeneralBusy || pictures.empty() || pictures[0] || pictures.size() > 1002) std::abort();
  if (size < kv::kThemeMinBytes && pictures.size() != 1) std::abort();
  for (size_t k = 1; k < pictures.size() && k <= 1000; ++k) {
    if (kv::ThemeMarginY[k] < 1 || kv::ThemeMarginY[k] > 255) std::abort();
    if (kv::ThemeMarginX[k] < 0 || kv::ThemeMarginX[k] > 255) std::abort();
    if (pictures[k] && (!pictures[k]->pixels() || pictures[k]->source().size() > size)) std::abort();
  }
  return 0;
}
