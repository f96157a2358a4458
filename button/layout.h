#pragma once
// Where the button picture and the caption go on the face: a pure function of the sizes.
#include <cstddef>
#include <cstdint>

#include "platform/gfx/units.h"

namespace kv {

enum class ContentKind { kSideBySide, kStacked, kPictureAlone, kCaptionAlone };

struct ContentInput {
  double W = 0, H = 0;    // the control, twips
  double PW = 0, PH = 0;  // the picture, twips
  double LW = 0, LH = 0;  // the caption as printed, twips (LH before any shortening)
  bool down = false;
  bool hasPicture = false, hasCaption = false;
  double twipsPerPixel = kTwipsPerPixel;  // the display's
};

struct ContentLayout {
  ContentKind kind = ContentKind::kCaptionAlone;
  int32_t pictureX = 0, pictureY = 0, pictureW = 0, pictureH = 0;  // display pixels
  float captionX = 0, captionY = 0;                                // twips
};

// The room a caption may take in a layout and the characters it always keeps when shortened.
struct CaptionRoom {
  double room;
  size_t keep;
};

ContentKind ChooseContentKind(const ContentInput& in);
CaptionRoom RoomForCaption(ContentKind kind, const ContentInput& in);
ContentLayout LayOutContent(const ContentInput& in);

}  // namespace kv
