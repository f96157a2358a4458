/*
 * Scales bitmap pictures to the pixel density a display uses. PictureForDisplay works out the
 * target size, then uses a picture from the art lookup when one of exactly that size comes back.
 * Otherwise it resamples the pixels with ScalePixels, whose per-axis taps from AxisTaps
 * interpolate between two neighbours when enlarging and average the covered source span when
 * shrinking. Results are kept in a shared cache keyed by the picture's address, the size and the
 * key colour; SetArtLookup empties it, since cached pictures may have come from the old lookup.
 */
#include "platform/gfx/scaling.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "platform/gfx/units.h"

namespace kv {

namespace {

struct Tap {
  int index;
  float weight;
};

// For each output position along one axis, the source positions it takes and their weights (summing to 1).
std::vector<std::vector<Tap>> AxisTaps(int from, int to) {
  std::vector<std::vector<Tap>> taps(static_cast<size_t>(to));
  const double scale = static_cast<double>(from) / to;
  for (int i = 0; i < to; ++i) {
    auto& t = taps[static_cast<size_t>(i)];
    if (scale <= 1.0) {
      // When enlarging, the output pixel's centre is mapped into source coordinates between two
      // neighbours. From 2 to 4, i = 0 gives c = -0.25, i0 = -1 and f = 0.75; both taps clamp to
      // index 0, with weights 0.25 and 0.75.
      const double c = (i + 0.5) * scale - 0.5;
      const int i0 = static_cast<int>(std::floor(c));
      const double f = c - i0;
      t.push_back({std::clamp(i0, 0, from - 1), static_cast<float>(1.0 - f)});
      t.push_back({std::clamp(i0 + 1, 0, from - 1), static_cast<float>(f)});
    } else {
      // When shrinking, the output pixel covers the source span a to b, and each source pixel
      // weighs its overlap divided by scale. From 3 to 2 the scale is 1.5, so i = 0 spans 0 to
      // 1.5: pixel 0 gets 1/1.5 and pixel 1 gets 0.5/1.5.
      const double a = i * scale, b = (i + 1) * scale;
      for (int j = static_cast<int>(std::floor(a)); j < static_cast<int>(std::ceil(b)) && j < from; ++j) {
        const double w = std::min(b, j + 1.0) - std::max(a, static_cast<double>(j));
        if (w > 0) t.push_back({j, static_cast<float>(w / scale)});
      }
    }
  }
  return taps;
}

ArtLookup& Lookup() {
  static ArtLookup lookup;
  return lookup;
}

struct Cached {
  std::weak_ptr<Picture> original;
  PictureRef shown;
};
using CacheKey = std::tuple<const Picture*, int, int, int64_t>;

std::map<CacheKey, Cached>& Cache() {
  static std::map<CacheKey, Cached> cache;
  return cache;
}

}  // namespace

namespace {

inline uint32_t Channel(float v) { return v <= 0 ? 0u : v >= 255 ? 255u : static_cast<uint32_t>(v + 0.5f); }

// Without a key the two axes are done one after the other: each output pixel costs the taps of one
// axis plus those of the other, not their product.
void ScaleSeparable(const PixelBuffer& src, PixelBuffer& dst, const std::vector<std::vector<Tap>>& xs,
                    const std::vector<std::vector<Tap>>& ys) {
  const int dw = dst.width(), sh = src.height();
  // The first pass scales each source row horizontally into dw float triples, which stay unrounded
  // until the vertical pass.
  std::vector<float> rows(static_cast<size_t>(dw) * sh * 3);
  for (int y = 0; y < sh; ++y) {
    const uint32_t* in = src.scanline(y);
    float* out = &rows[static_cast<size_t>(y) * dw * 3];
    for (int x = 0; x < dw; ++x, out += 3) {
      float r = 0, g = 0, b = 0;
      for (const Tap& t : xs[static_cast<size_t>(x)]) {
        const uint32_t p = in[t.index];
        r += t.weight * static_cast<float>((p >> 16) & 0xFF);
        g += t.weight * static_cast<float>((p >> 8) & 0xFF);
        b += t.weight * static_cast<float>(p & 0xFF);
      }
      out[0] = r;
      out[1] = g;
      out[2] = b;
    }
  }
  std::vector<float> acc(static_cast<size_t>(dw) * 3);
  for (int y = 0; y < dst.height(); ++y) {
    std::fill(acc.begin(), acc.end(), 0.0f);
    for (const Tap& t : ys[static_cast<size_t>(y)]) {
      const float* in = &rows[static_cast<size_t>(t.index) * dw * 3];
      for (size_t i = 0; i < acc.size(); ++i) acc[i] += t.weight * in[i];
    }
    uint32_t* out = dst.scanline(y);
    for (int x = 0; x < dw; ++x)
      out[x] = (Channel(acc[3 * x]) << 16) | (Channel(acc[3 * x + 1]) << 8) | Channel(acc[3 * x + 2]);
  }
}

}  // namespace

void ScalePixels(const PixelBuffer& src, PixelBuffer& dst, std::optional<uint32_t> keyPixel) {
  if (src.width() <= 0 || src.height() <= 0 || dst.width() <= 0 || dst.height() <= 0) return;
  const auto xs = AxisTaps(src.width(), dst.width());
  const auto ys = AxisTaps(src.height(), dst.height());
  if (!keyPixel) {
    ScaleSeparable(src, dst, xs, ys);
    return;
  }
  const uint32_t key = *keyPixel & 0xFFFFFF;
  for (int y = 0; y < dst.height(); ++y) {
    uint32_t* out = dst.scanline(y);
    for (int x = 0; x < dst.width(); ++x) {
      float r = 0, g = 0, b = 0, covered = 0;
      for (const Tap& ty : ys[static_cast<size_t>(y)]) {
        const uint32_t* row = src.scanline(ty.index);
        for (const Tap& tx : xs[static_cast<size_t>(x)]) {
          const uint32_t p = row[tx.index] & 0xFFFFFF;
          if (p == key) continue;
          const float w = ty.weight * tx.weight;
          r += w * static_cast<float>(p >> 16);
          g += w * static_cast<float>((p >> 8) & 0xFF);
          b += w * static_cast<float>(p & 0xFF);
          covered += w;
        }
      }
      // When half or less of the weight came from non-key pixels, the output stays the key colour.
      // Otherwise the colour is averaged over the non-key weight alone, so key pixels never tint
      // the edges.
      if (covered <= 0.5f) {
        out[x] = key;
        continue;
      }
      out[x] = (Channel(r / covered) << 16) | (Channel(g / covered) << 8) | Channel(b / covered);
    }
  }
}

// The pixel count at the standard density is turned into twips, then into pixels at twipsPerPixel.
int DisplayPixels(int pixels, double twipsPerPixel) { return ToPixels(pixels * double{kTwipsPerPixel}, twipsPerPixel); }

void SetArtLookup(ArtLookup lookup) {
  Lookup() = std::move(lookup);
  Cache().clear();
}

PictureRef PictureForDisplay(const PictureRef& picture, double twipsPerPixel, std::optional<Colour> key) {
  if (!picture || twipsPerPixel == kTwipsPerPixel) return picture;
  const PixelBuffer* px = picture->pixels();
  if (!px || px->width() <= 0 || px->height() <= 0) return picture;
  const int w = DisplayPixels(px->width(), twipsPerPixel), h = DisplayPixels(px->height(), twipsPerPixel);
  if (w <= 0 || h <= 0 || (w == px->width() && h == px->height())) return picture;

  auto& cache = Cache();
  const CacheKey k{picture.get(), w, h, key ? static_cast<int64_t>(*key) : -1};
  auto it = cache.find(k);
  // The address may belong to a new picture after the old one died, so the weak pointer must still
  // lock to this same picture.
  if (it != cache.end() && it->second.original.lock() == picture) return it->second.shown;

  PictureRef shown;
  // Art is used only when it is a bitmap of exactly the asked size; otherwise the pixels are
  // resampled.
  if (Lookup()) {
    PictureRef art = Lookup()(*picture, w, h);
    const PixelBuffer* a = art ? art->pixels() : nullptr;
    if (a && a->width() == w && a->height() == h) shown = art;
  }
  if (!shown) {
    PixelBuffer scaled(w, h);
    std::optional<uint32_t> keyPixel;
    if (key) keyPixel = ColourToPixel(*key);
    ScalePixels(*px, scaled, keyPixel);
    shown = Picture::FromPixels(scaled);
  }
  if (cache.size() >= 64) {
    // At 64 entries, those whose original has died are removed first; if that still leaves 64 or
    // more, the whole cache is dropped.
    for (auto i = cache.begin(); i != cache.end();) i = i->second.original.expired() ? cache.erase(i) : std::next(i);
    if (cache.size() >= 64) cache.clear();
  }
  cache[k] = {picture, shown};
  return shown;
}

size_t DisplayCopiesKept() { return Cache().size(); }

}  // namespace kv
