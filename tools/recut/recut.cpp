// Re-cuts the main window's state images from a theme style with the button's own re-cutting,
// so the saved form data shows exactly what the style gives at each button's size.
//
//   recut THEME.qsk STYLE FILE_NO OUTDIR
//
// Writes OUTDIR/<prefix>_1.bmp .. _3.bmp for the four buttons (24-bit BMPs).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "button/skinnedbutton.h"
#include "platform/os/backend.h"
#include "platform/base/errors.h"
#include "platform/os/headless/headless.h"
#include "platform/base/text.h"
#include "skin/themefile.h"

namespace {

using namespace kv;

struct Target {
  const wchar_t* name;
  const char* prefix;
  double width, height;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: recut THEME.qsk STYLE FILE_NO OUTDIR\n");
    return 2;
  }
  const std::wstring theme = FromUtf8(argv[1]);
  const int style = std::atoi(argv[2]);
  const int fileNo = std::atoi(argv[3]);
  const std::string out = argv[4];
  try {
    const ThemeSet loaded = LoadThemeFile(theme);
    // The styles read before a failure can still be cut.
    if (loaded.failure) std::fprintf(stderr, "recut: %s: %s\n", argv[1], ToUtf8(*loaded.failure).c_str());
    const std::vector<PictureRef>& pictures = loaded.pictures;
    const int t = 3 * style + 1;
    if (style < 0 || t + 2 >= static_cast<int>(pictures.size()) || !pictures[t] || !pictures[t + 1] ||
        !pictures[t + 2]) {
      std::fprintf(stderr, "recut: the theme has no style %d\n", style);
      return 1;
    }
    // The same coordinates text the style page hands over.
    const std::wstring cords = loaded.StyleCoordinates(t);

    const Target targets[] = {{L"cmd_autorun", "autorun", 3135, 795},
                              {L"cmd_antivirus", "antivirus", 5775, 315},
                              {L"ctlButton1", "english", 615, 315},
                              {L"ctlButton2", "spanish", 615, 315}};
    StandaloneHost host(499, 315);
    for (const Target& target : targets) {
      SkinnedButton b(target.name, host, 0, 0, target.width, target.height);
      PropertyBag bag;
      bag.WriteProperty(L"Backcolor", Variant(int32_t{0xFFFFFF}));
      b.ReadProperties(bag);
      b.SetSkin(pictures[t], pictures[t + 1], pictures[t + 2], cords, static_cast<int16_t>(fileNo),
                static_cast<int16_t>(style), false);
      const PictureRef states[] = {b.members().PicState1, b.members().PicState2, b.members().PicState3};
      for (int n = 0; n < 3; ++n) {
        const std::string path = out + "/" + target.prefix + "_" + std::to_string(n + 1) + ".bmp";
        backend::WriteWholeFile(FromUtf8(path), EncodeBmp24(*states[n]->pixels()));
      }
      std::printf("%s: %s\n", target.prefix, ToUtf8(b.members().skinCoords.Text()).c_str());
    }
  } catch (const RuntimeError& e) {
    std::fprintf(stderr, "recut: %s\n", ToUtf8(e.description()).c_str());
    return 1;
  }
  return 0;
}
