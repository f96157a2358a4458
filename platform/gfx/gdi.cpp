/*
 * Implements the pixel buffer operations and an in-process imitation of GDI handles over them. One
 * table, made on first use, maps each handle to a DC or bitmap object; bitmaps share their
 * PixelBuffer through shared_ptr, and a DC reaches pixels only through the bitmap handle selected
 * into it. Drawing calls resolve DC, then selected bitmap, then buffer on each call, so a DC whose
 * bitmap was deleted reads as having no pixels. Two stock objects, a 1×1 bitmap and the screen DC,
 * are made first and cannot be deleted.
 */
#include "platform/gfx/gdi.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace kv {

// Negative sizes clamp to zero; the buffer owns width × height zeroed (black) words with a stride
// equal to the width.
PixelBuffer::PixelBuffer(int width, int height)
    : own_(static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0)), 0u),
      bits_(own_.data()),
      width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      stride_(std::max(width, 0)) {}

// Borrows bits without copying or clamping: the memory must outlive the buffer, and the stride is
// in 32-bit words.
PixelBuffer::PixelBuffer(int width, int height, uint32_t* bits, int strideWords)
    : bits_(bits), width_(width), height_(height), stride_(strideWords) {}

void PixelBuffer::Fill(Colour c) { FillRect(0, 0, width_, height_, c); }

void PixelBuffer::FillRect(int x, int y, int w, int h, Colour c) {
  // Clips to the buffer; std::max(x0, x1) keeps a rectangle wholly outside empty rather than
  // reversed, e.g. x = -10, w = 5 gives x0 = 0, x1 = -5.
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int x1 = std::min(x + w, width_), y1 = std::min(y + h, height_);
  const uint32_t p = ColourToPixel(c);
  for (int yy = y0; yy < y1; ++yy) std::fill(scanline(yy) + x0, scanline(yy) + std::max(x0, x1), p);
}

void PixelBuffer::CopyFrom(const PixelBuffer& src, int x, int y) {
  // A source column is the destination column minus x, so with x = -3 copying starts at source
  // column 3 into column 0.
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int x1 = std::min(x + src.width(), width_), y1 = std::min(y + src.height(), height_);
  if (x1 <= x0) return;
  for (int yy = y0; yy < y1; ++yy)
    std::copy(src.scanline(yy - y) + (x0 - x), src.scanline(yy - y) + (x1 - x), scanline(yy) + x0);
}

// Zeroes everything outside the top-left oldWidth × oldHeight block: from 3×2 to 5×4, columns 3–4
// of rows 0–1 and all of rows 2–3 go black.
void PixelBuffer::ClearOutside(int oldWidth, int oldHeight) {
  const int keepH = std::min(std::max(oldHeight, 0), height_), keepW = std::min(std::max(oldWidth, 0), width_);
  for (int y = 0; y < keepH; ++y) std::fill(scanline(y) + keepW, scanline(y) + width_, 0u);
  for (int y = keepH; y < height_; ++y) std::fill(scanline(y), scanline(y) + width_, 0u);
}

// Compares only the low 24 bits, so a differing top byte still matches.
bool SamePixels(const PixelBuffer& a, const PixelBuffer& b) {
  if (a.width() != b.width() || a.height() != b.height()) return false;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if ((a.scanline(y)[x] ^ b.scanline(y)[x]) & 0xFFFFFF) return false;
  return true;
}

bool KeyedCopy(PixelBuffer& dest, int xDest, int yDest, int wDest, int hDest, const PixelBuffer& src, int xSrc,
               int ySrc, int wSrc, int hSrc, Colour key) {
  // Stretches the source rectangle onto the destination by truncating offsets, skipping
  // key-coloured pixels. A malformed source rectangle fails; a destination wholly off the buffer
  // succeeds having drawn nothing.
  if (wDest <= 0 || hDest <= 0 || wSrc <= 0 || hSrc <= 0) return false;
  if (xSrc < 0 || ySrc < 0 || xSrc + wSrc > src.width() || ySrc + hSrc > src.height()) return false;
  // The key is a colour in BBGGRR order, so it is converted once to pixel order for comparison.
  const uint32_t k = ColourToPixel(key & 0xFFFFFF);
  // These are destination offsets clipped to the buffer: with xDest = -2 the first drawn offset is
  // 2, landing in column 0.
  const int y0 = std::max(0, -yDest), y1 = std::min(hDest, dest.height() - yDest);
  const int x0 = std::max(0, -xDest), x1 = std::min(wDest, dest.width() - xDest);
  if (x1 <= x0 || y1 <= y0) return true;
  // The source column of each destination column, worked out once: a division for every pixel was
  // most of the time a skin's cut took.
  std::vector<int> columns(static_cast<size_t>(x1 - x0));
  for (int dx = x0; dx < x1; ++dx)
    columns[static_cast<size_t>(dx - x0)] =
        xSrc + (wDest == wSrc ? dx : static_cast<int>(static_cast<int64_t>(dx) * wSrc / wDest));
  for (int dy = y0; dy < y1; ++dy) {
    const int sy = ySrc + (hDest == hSrc ? dy : static_cast<int>(static_cast<int64_t>(dy) * hSrc / hDest));
    const uint32_t* srow = src.scanline(sy);
    uint32_t* drow = dest.scanline(yDest + dy) + xDest + x0;
    for (size_t i = 0; i < columns.size(); ++i) {
      const uint32_t p = srow[columns[i]] & 0xFFFFFF;
      if (p != k) drow[i] = p;
    }
  }
  return true;
}

namespace gdi {
namespace {

struct Object {
  enum Kind { kDC, kBitmap } kind;
  std::shared_ptr<PixelBuffer> buffer;  // bitmaps
  Handle selected = 0;                  // DCs: the bitmap selected into it
  Colour brush = Rgb(255, 255, 255);
  bool stock = false;
};

struct Table {
  std::unordered_map<Handle, Object> objects;
  // Handles advance by 4 from 0x100, so none is 0; the stock bitmap gets 0x100 and the screen DC
  // 0x104.
  Handle next = 0x100;
  Handle stockBitmap = 0;
  Handle screenDC = 0;
  Handle Add(Object o) {
    Handle h = next;
    next += 4;
    objects.emplace(h, std::move(o));
    return h;
  }
  Object* Find(Handle h) {
    auto it = objects.find(h);
    return it == objects.end() ? nullptr : &it->second;
  }
};

Table& T() {
  // Made once on first call and never deleted, so lookups still work while static objects are
  // destroyed at exit.
  static Table* table = [] {
    auto* t = new Table;
    Object stock{Object::kBitmap, std::make_shared<PixelBuffer>(1, 1)};
    stock.stock = true;
    t->stockBitmap = t->Add(std::move(stock));
    // The screen: only a reference for compatible DCs and bitmaps.
    Object screen{Object::kDC, nullptr};
    screen.stock = true;
    screen.selected = t->stockBitmap;
    t->screenDC = t->Add(std::move(screen));
    return t;
  }();
  return *table;
}

// Checking the kind makes a bitmap passed as a DC, or the reverse, fail like an unknown handle.
Object* FindDC(Handle dc) {
  Object* o = T().Find(dc);
  return o && o->kind == Object::kDC ? o : nullptr;
}
Object* FindBitmap(Handle b) {
  Object* o = T().Find(b);
  return o && o->kind == Object::kBitmap ? o : nullptr;
}

}  // namespace

Handle CreateCompatibleDC(Handle reference) {
  // 0 means no reference; any other value must be a live DC. A new DC starts with the stock bitmap
  // selected.
  if (reference && !FindDC(reference)) return 0;
  Object dc{Object::kDC, nullptr};
  dc.selected = T().stockBitmap;
  return T().Add(std::move(dc));
}

Handle CreateCompatibleBitmap(Handle dc, int width, int height) {
  if (!FindDC(dc) || width < 0 || height < 0) return 0;
  // More than 2^28 pixels is refused: 16384 × 16384 passes, 16384 × 16385 returns 0.
  if (static_cast<int64_t>(width) * height > (int64_t{1} << 28)) return 0;
  return CreateBitmapOver(std::make_shared<PixelBuffer>(width, height));
}

Handle CreateBitmapOver(std::shared_ptr<PixelBuffer> buffer) {
  if (!buffer) return 0;
  return T().Add(Object{Object::kBitmap, std::move(buffer)});
}

Handle SelectObject(Handle dc, Handle object) {
  Object* d = FindDC(dc);
  // Only bitmaps can be selected; failure returns 0, which ScopedSelect takes as nothing to put
  // back.
  if (!d || !FindBitmap(object)) return 0;
  Handle old = d->selected;
  d->selected = object;
  return old;
}

int GetObjectA(Handle bitmap, int size, BitmapDesc* out) {
  Object* b = FindBitmap(bitmap);
  if (!b || !out || size < 1) return 0;
  out->type = 0;
  out->width = b->buffer->width();
  out->height = b->buffer->height();
  // Width in bytes is the packed row size, width × 4, whatever the buffer's stride.
  out->widthBytes = b->buffer->width() * 4;
  out->planes = 1;
  out->bitsPixel = 32;
  return static_cast<int>(sizeof(BitmapDesc));
}

bool DeleteObject(Handle object) {
  Object* b = FindBitmap(object);
  // The buffer itself lives on while any other shared_ptr to it remains.
  if (!b || b->stock) return false;
  T().objects.erase(object);
  return true;
}

bool DeleteDC(Handle dc) {
  Object* d = FindDC(dc);
  if (!d || d->stock) return false;
  T().objects.erase(dc);
  return true;
}

// Only window 0, the screen, has a DC here; releasing frees nothing and reports 1 only for the
// screen DC.
Handle GetDC(Handle window) { return window == 0 ? T().screenDC : 0; }
int ReleaseDC(Handle, Handle dc) { return dc == T().screenDC ? 1 : 0; }

PixelBuffer* BitmapBuffer(Handle bitmap) {
  Object* b = FindBitmap(bitmap);
  return b ? b->buffer.get() : nullptr;
}

PixelBuffer* BufferOf(Handle dc) {
  Object* d = FindDC(dc);
  if (!d) return nullptr;
  return BitmapBuffer(d->selected);
}

Colour GetPixel(Handle dc, int x, int y) {
  PixelBuffer* b = BufferOf(dc);
  if (!b || !b->Contains(x, y)) return kInvalidColour;
  return b->Get(x, y);
}

Colour SetPixel(Handle dc, int x, int y, Colour colour) {
  PixelBuffer* b = BufferOf(dc);
  // System colours are refused rather than resolved; the written colour is returned with its top
  // byte cleared.
  if (!b || !b->Contains(x, y) || IsSystemColour(colour)) return kInvalidColour;
  b->Set(x, y, colour & 0xFFFFFF);
  return colour & 0xFFFFFF;
}

bool FloodFill(Handle dc, int x, int y, Colour boundary) {
  Object* d = FindDC(dc);
  PixelBuffer* b = BufferOf(dc);
  if (!d || !b || !b->Contains(x, y)) return false;
  const uint32_t stop =
      IsSystemColour(boundary) ? 0xFF000000u : ColourToPixel(boundary);  // a system colour never matches
  const uint32_t fill = ColourToPixel(d->brush);
  // Starting on a boundary pixel fills nothing and fails.
  if ((b->scanline(y)[x] & 0xFFFFFF) == stop) return false;
  const int w = b->width(), h = b->height();
  // Without a single boundary pixel the whole grid is one region (the usual case: a new bitmap).
  bool walled = false;
  for (int yy = 0; yy < h && !walled; ++yy) {
    const uint32_t* row = b->scanline(yy);
    for (int xx = 0; xx < w; ++xx)
      if ((row[xx] & 0xFFFFFF) == stop) {
        walled = true;
        break;
      }
  }
  if (!walled) {
    for (int yy = 0; yy < h; ++yy) std::fill(b->scanline(yy), b->scanline(yy) + w, fill);
    return true;
  }
  // A scanline fill: each popped seed grows to a full span of open pixels, fills it and marks it
  // seen, then pushes one seed per run of open pixels in the rows above and below; seen keeps a
  // span from being filled twice.
  std::vector<uint8_t> seen(static_cast<size_t>(w) * h, 0);
  std::vector<std::pair<int, int>> stack{{x, y}};
  auto open = [&](int px, int py) {
    return !seen[static_cast<size_t>(py) * w + px] && (b->scanline(py)[px] & 0xFFFFFF) != stop;
  };
  while (!stack.empty()) {
    auto [sx, sy] = stack.back();
    stack.pop_back();
    if (!open(sx, sy)) continue;
    int left = sx, right = sx;
    while (left > 0 && open(left - 1, sy)) --left;
    while (right < w - 1 && open(right + 1, sy)) ++right;
    uint32_t* row = b->scanline(sy);
    for (int i = left; i <= right; ++i) {
      row[i] = fill;
      seen[static_cast<size_t>(sy) * w + i] = 1;
    }
    for (int ny : {sy - 1, sy + 1}) {
      if (ny < 0 || ny >= h) continue;
      for (int i = left; i <= right; ++i)
        if (open(i, ny) && (i == left || !open(i - 1, ny))) stack.emplace_back(i, ny);
    }
  }
  return true;
}

bool TransparentBlt(Handle dest, int xDest, int yDest, int wDest, int hDest, Handle src, int xSrc, int ySrc, int wSrc,
                    int hSrc, Colour key) {
  PixelBuffer* d = BufferOf(dest);
  PixelBuffer* s = BufferOf(src);
  // Either DC without a live selected bitmap fails the call.
  if (!d || !s) return false;
  return KeyedCopy(*d, xDest, yDest, wDest, hDest, *s, xSrc, ySrc, wSrc, hSrc, key);
}

size_t LiveObjectCount() {
  size_t n = 0;
  // Stock objects are skipped, so a fresh table counts 0.
  for (auto& [h, o] : T().objects) n += o.stock ? 0 : 1;
  return n;
}

}  // namespace gdi
}  // namespace kv
