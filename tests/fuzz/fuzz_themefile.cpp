// Theme files: the whole load (waits, busy flag) on arbitrary bytes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "skin/themefile.h"
#include "skin/waitbusy.h"

// Two empty pictures go in as the previous set; the checks below require the load to leave exactly
// one of them in it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<kv::PictureRef> previous(2, kv::Picture::Empty());
  const kv::ThemeSet theme = kv::LoadThemeBytes(data, size, &previous);
  const std::vector<kv::PictureRef>& pictures = theme.pictures;

  // Whatever the bytes, the busy flag must end cleared, slot 0 must hold no picture, and at most
  // 1002 slots may come back.
  if (kv::GeneralBusy || previous.size() != 1 || pictures.empty() || pictures[0] || pictures.size() > 1002)
    std::abort();
  // Input shorter than kThemeMinBytes must give back only the empty slot 0.
  if (size < kv::kThemeMinBytes && pictures.size() != 1) std::abort();
  // The margins are checked for slots 1 to 1000: Y must be 1 to 255 and X 0 to 255; any picture
  // present must have pixels and a source no longer than the input.
  for (size_t k = 1; k < pictures.size() && k <= 1000; ++k) {
    if (theme.MarginY(k) < 1 || theme.MarginY(k) > 255) std::abort();
    if (theme.MarginX(k) < 0 || theme.MarginX(k) > 255) std::abort();
    if (pictures[k] && (!pictures[k]->pixels() || pictures[k]->source().size() > size)) std::abort();
  }
  return 0;
}
