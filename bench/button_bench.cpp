// Re-cutting a button's three state images, as a resize or a new skin does; drawing a caption
// that must be shortened.
#include <benchmark/benchmark.h>

#include "button/skinnedbutton.h"
#include "platform/os/headless/headless.h"

namespace kv {
namespace {

// The main window's large button: 3135 x 795 twips (209 x 53 pixels), restored from its saved
// images with 4-pixel borders.
void BM_RecutStateImages_MainButton(benchmark::State& state) {
  headless::Reset();
  StandaloneHost host;
  SkinnedButton b(L"cmd_autorun", host, 0, 0, 3135, 795);
  PropertyBag bag;
  const wchar_t* files[] = {L"autorun_1.bmp", L"autorun_2.bmp", L"autorun_3.bmp"};
  const wchar_t* keys[] = {L"PicState1", L"PicState2", L"PicState3"};
  for (int i = 0; i < 3; ++i) bag.WriteProperty(keys[i], Variant(Picture::Load(backend::LoadResourceFile(files[i]))));
  bag.WriteProperty(L"Skin_Cords", Variant(L"3135,795,60,60,60,60,60,60"));
  bag.WriteProperty(L"Caption", Variant(L"Vacunar PC"));
  bag.WriteProperty(L"BtnPicture", Variant(Picture::Load(backend::LoadResourceFile(L"computer.gif"))));
  b.ReadProperties(bag);
  for (auto _ : state) b.RecutStateImages(false);
}
BENCHMARK(BM_RecutStateImages_MainButton)->Unit(benchmark::kMicrosecond);

// One paint of a skinless 3135 x 795 twip button whose 200-character caption keeps only its last
// few dozen characters.
void BM_Draw_LongCaption(benchmark::State& state) {
  headless::Reset();
  StandaloneHost host;
  SkinnedButton b(L"cmd", host, 0, 0, 3135, 795);
  b.ReadProperties(PropertyBag());
  b.SetEnabled(true);
  std::wstring caption;
  for (int i = 0; i < 200; ++i) caption.push_back(static_cast<wchar_t>(L'a' + i % 26));
  b.SetCaption(caption);
  for (auto _ : state) {
    b.SetLook(Look::kNormal);
    headless::TextsPrinted().clear();
  }
}
BENCHMARK(BM_Draw_LongCaption)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kv
