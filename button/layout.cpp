#include "button/layout.h"

#include "platform/gfx/units.h"

namespace kv {

ContentKind ChooseContentKind(const ContentInput& in) {
  if (!in.hasPicture) return ContentKind::kCaptionAlone;
  if (!in.hasCaption) return ContentKind::kPictureAlone;
  // Picture beside the caption on a low button, above it otherwise.
  return static_cast<float>(in.LH + in.PH + 200) > static_cast<float>(in.H) ? ContentKind::kSideBySide
                                                                            : ContentKind::kStacked;
}

CaptionRoom RoomForCaption(ContentKind kind, const ContentInput& in) {
  switch (kind) {
    case ContentKind::kSideBySide: return {in.W - 450 - in.PW, 1};
    case ContentKind::kStacked: return {in.W - 250, 0};
    default: return {in.W - 150, 3};
  }
}

// One case per layout kind. Pixel offsets of the 96-dpi layout grow with the display; twips offsets
// stay twips. Pressed, the picture moves down (stacked: also 2 twips right) and the caption moves
// 10 twips right and one 96-dpi pixel down. Stacked, the caption's top lies halfway between the
// picture's bottom and 250 twips above the button's bottom.
ContentLayout LayOutContent(const ContentInput& in) {
  const double W = in.W, H = in.H, PW = in.PW, PH = in.PH, LW = in.LW, LH = in.LH;
  const double d = in.down ? 1.0 : 0.0;
  const double tpp = in.twipsPerPixel;
  auto px = [tpp](double twips) { return CLng(twips / tpp); };
  auto scaled = [tpp](double pixels) { return pixels * kTwipsPerPixel / tpp; };

  ContentLayout out;
  out.kind = ChooseContentKind(in);
  if (in.hasPicture) {
    out.pictureW = CLng(PW / kTwipsPerPixel);
    out.pictureH = CLng(PH / kTwipsPerPixel);
  }
  const double pictureYCentred = (H - PH) / 2 / tpp + scaled(d * 2);
  const double centredX = (W - LW) / 2 + d * 10, centredY = (H - LH) / 2 + d * kTwipsPerPixel;
  switch (out.kind) {
    case ContentKind::kSideBySide:
      out.pictureX = CLng(scaled(10));
      out.pictureY = CLng(pictureYCentred);
      out.captionX = static_cast<float>(PW + (W - PW - LW) / 2 + d * 10);
      out.captionY = static_cast<float>(centredY);
      break;
    case ContentKind::kStacked:
      out.pictureX = px((W - PW) / 2 + d * 2);
      out.pictureY = CLng((H - (LH + PH + 30)) / 2 / tpp + scaled(d * 2));
      out.captionX = static_cast<float>(centredX);
      out.captionY = static_cast<float>(((H - (LH + PH + 30)) / 2 + PH + (H - 250)) / 2 + d * kTwipsPerPixel);
      break;
    case ContentKind::kPictureAlone:
      out.pictureX = px((W - 20 - PW) / 2);
      out.pictureY = CLng(pictureYCentred);
      out.captionX = static_cast<float>(centredX);
      out.captionY = static_cast<float>(centredY);
      break;
    case ContentKind::kCaptionAlone:
      out.captionX = static_cast<float>(centredX);
      out.captionY = static_cast<float>(centredY);
      break;
  }
  return out;
}

}  // namespace kv
