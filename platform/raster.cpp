// The software raster: paint contexts, pens and brushes, rectangles, lines, text boxes and
// stretched copies of 32-bit bottom-up DIBs into a window's framebuffer, pixel-exact by the
// Win32 rules the editor draws with.
#include <algorithm>
#include <cstring>

#include "platform/core.h"

struct GdiObject {
  bool isPen;
  bool stock;
  uint32_t pixel;  // 0x00RRGGBB
};

struct DeviceContext {
  Window* window;
  HGDIOBJ pen;
  HGDIOBJ brush;
  POINT pos;
};

static GdiObject stockWhiteBrush = {false, true, 0xFFFFFF};
static GdiObject defaultPen = {true, true, 0x000000};
static DeviceContext paintDc;  // one paint at a time: the editor has one thread and one window
// The paint's rectangles: writes outside them leave the framebuffer as it is. A span is written
// once for each rectangle it meets; rectangles may overlap, and a pixel written again with its own
// value is no change.
static RECT clips[dueLimit] = {{0, 0, framebufferMaxSide, framebufferMaxSide}};
static int clipCount = 1;

// Whether the box l..r-1 x t..b-1 meets any of them: a shape that meets none is not walked.
static bool MeetsClip(int l, int t, int r, int b) {
  for (int i = 0; i < clipCount; i++)
    if (l < clips[i].right && r > clips[i].left && t < clips[i].bottom && b > clips[i].top) return true;
  return false;
}

static inline bool InClip(int x, int y) {
  for (int i = 0; i < clipCount; i++)
    if (x >= clips[i].left && y >= clips[i].top && x < clips[i].right && y < clips[i].bottom) return true;
  return false;
}

static uint32_t PixelOf(COLORREF c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// ---- writes that record what they change -------------------------------------------------------
// Every write compares before it stores and marks the blocks whose pixels take another value,
// keeping a block's pixels as they were shown the first time it is marked; when the backend takes
// the changes, a marked block that holds its former pixels again is left out. So a backend
// pushes only what differs from the last frame shown, however often a paint drew over it.

// Call before a write changes a pixel of the block holding (x, y).
static inline void MarkBlock(Window* w, int x, int y) {
  size_t index = (size_t)(y / changeBlock) * w->changedWide + x / changeBlock;
  uint8_t& mark = w->changed[index];
  if (mark != blockUntouched) return;
  w->anyChanged = true;
  if (w->touchedBlocks.size() >= touchedBlocksKept) {
    mark = blockChanged;
    return;
  }
  mark = blockTouched;
  w->touchedBlocks.push_back((uint32_t)index);
  int bx = x / changeBlock * changeBlock, by = y / changeBlock * changeBlock;
  int n = std::min(changeBlock, w->fbWidth - bx);
  size_t at = w->before.size();
  w->before.resize(at + changeBlock * changeBlock, 0);
  for (int row = by; row < std::min(by + changeBlock, w->fbHeight); row++)
    memcpy(&w->before[at + (size_t)(row - by) * changeBlock], &w->framebuffer[(size_t)row * w->fbWidth + bx],
           4 * (size_t)n);
}

static inline void Plot(Window* w, int x, int y, uint32_t v) {
  if (!InClip(x, y)) return;
  uint32_t& p = w->framebuffer[(size_t)y * w->fbWidth + x];
  if (p == v) return;
  MarkBlock(w, x, y);
  p = v;
}

// Whether n (at most changeBlock) pixels differ, without a call per block.
static inline bool Differs(const uint32_t* a, const uint32_t* b, int n) {
  uint32_t d = 0;
  for (int i = 0; i < n; i++) d |= a[i] ^ b[i];
  return d != 0;
}

// n pixels from src into row y at x (inside the framebuffer), block by block.
static void CopyRow(Window* w, int x, int y, const uint32_t* src, int n) {
  uint32_t* dst = &w->framebuffer[(size_t)y * w->fbWidth];
  if (n <= 0 || memcmp(dst + x, src, 4 * (size_t)n) == 0) return;
  for (int end = x + n; x < end;) {
    int stop = std::min(end, (x / changeBlock + 1) * changeBlock);
    if (Differs(dst + x, src, stop - x)) {
      MarkBlock(w, x, y);
      memcpy(dst + x, src, 4 * (size_t)(stop - x));
    }
    src += stop - x;
    x = stop;
  }
}

// n pixels of value v into row y at x (inside the framebuffer), block by block.
static void FillRow(Window* w, int x, int y, int n, uint32_t v) {
  uint32_t* dst = &w->framebuffer[(size_t)y * w->fbWidth];
  uint32_t d = 0;
  for (int i = x; i < x + n; i++) d |= dst[i] ^ v;
  if (d == 0) return;
  for (int end = x + n; x < end;) {
    int stop = std::min(end, (x / changeBlock + 1) * changeBlock);
    d = 0;
    for (int i = x; i < stop; i++) d |= dst[i] ^ v;
    if (d != 0) {
      MarkBlock(w, x, y);
      std::fill(dst + x, dst + stop, v);
    }
    x = stop;
  }
}

static void FillBox(Window* w, int l, int t, int r, int b, uint32_t v) {
  for (int i = 0; i < clipCount; i++) {
    int x0 = std::max<int>(l, clips[i].left), x1 = std::min<int>(r, clips[i].right);
    for (int y = std::max<int>(t, clips[i].top); y < std::min<int>(b, clips[i].bottom) && x0 < x1; y++)
      FillRow(w, x0, y, x1 - x0, v);
  }
}

void PlatformSizeFramebuffer(Window* w, int width, int height) {
  width = std::clamp(width, 1, framebufferMaxSide);
  height = std::clamp(height, 1, framebufferMaxSide);
  std::vector<uint32_t> fb((size_t)width * height, w->background);
  for (int y = 0; y < std::min(height, w->fbHeight); y++)
    memcpy(&fb[(size_t)y * width], &w->framebuffer[(size_t)y * w->fbWidth],
           4 * (size_t)std::min(width, w->fbWidth));
  w->framebuffer.swap(fb);
  w->fbWidth = width;
  w->fbHeight = height;
  w->changedWide = (width + changeBlock - 1) / changeBlock;
  w->changed.assign((size_t)w->changedWide * ((height + changeBlock - 1) / changeBlock), blockChanged);
  w->changedColumns.assign(w->changed.size(), 0);
  w->touchedBlocks.clear();
  w->before.clear();
  w->anyChanged = true;
}

// The touched blocks that hold their former pixels again are no change; the others keep their
// first and last changed columns.
static void DropBlocksAsBefore(Window* w) {
  const int side = changeBlock;
  for (size_t i = 0; i < w->touchedBlocks.size(); i++) {
    size_t index = w->touchedBlocks[i];
    int bx = (int)(index % (size_t)w->changedWide) * side, by = (int)(index / (size_t)w->changedWide) * side;
    int n = std::min(side, w->fbWidth - bx);
    const uint32_t* kept = &w->before[i * side * side];
    int first = side, last = -1;
    for (int row = by; row < std::min(by + side, w->fbHeight); row++)
      for (int col = 0; col < n; col++)
        if (kept[(row - by) * side + col] != w->framebuffer[(size_t)row * w->fbWidth + bx + col]) {
          first = std::min(first, col);
          last = std::max(last, col);
        }
    if (last < 0)
      w->changed[index] = blockUntouched;
    else
      w->changedColumns[index] = (uint8_t)(first | last << 4);
  }
  w->touchedBlocks.clear();
  w->before.clear();
}

std::vector<RECT> PlatformTakeChanges(Window* w) {
  std::vector<RECT> rects;
  if (!w->anyChanged) return rects;
  DropBlocksAsBefore(w);
  int wide = w->changedWide, high = (int)(w->changed.size() / std::max(wide, 1));
  // Runs of changed blocks along each block row; a run just below one of the row above with the
  // same columns extends it.
  // The rects reaching the block row above, and this one (kept: no allocation per paint).
  static std::vector<size_t> above, here;
  above.clear();
  for (int by = 0; by < high; by++) {
    here.clear();
    const uint8_t* marks = &w->changed[(size_t)by * wide];
    if (std::all_of(marks, marks + wide, [](uint8_t m) { return m == blockUntouched; })) {
      above.clear();
      continue;
    }
    for (int bx = 0; bx < wide;) {
      if (!marks[bx]) {
        bx++;
        continue;
      }
      int run = bx;
      while (bx < wide && marks[bx]) bx++;
      // A touched block at either end of the run is pushed from its first or to its last
      // changed column.
      const uint8_t* columns = &w->changedColumns[(size_t)by * wide];
      int left = run * changeBlock + (marks[run] == blockTouched ? columns[run] & 15 : 0);
      int right = marks[bx - 1] == blockTouched ? (bx - 1) * changeBlock + (columns[bx - 1] >> 4) + 1 : bx * changeBlock;
      RECT r = {left, by * changeBlock, std::min(right, w->fbWidth), std::min((by + 1) * changeBlock, w->fbHeight)};
      size_t at = rects.size();
      for (size_t i : above)
        if (rects[i].left == r.left && rects[i].right == r.right) at = i;
      if (at == rects.size())
        rects.push_back(r);
      else
        rects[at].bottom = r.bottom;
      here.push_back(at);
    }
    above.swap(here);
  }
  std::fill(w->changed.begin(), w->changed.end(), 0);
  w->anyChanged = false;
  return rects;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  paintDc = {hwnd, &defaultPen, &stockWhiteBrush, {0, 0}};
  // A paint not asked for by InvalidateRect (a window procedure painting on its own) covers all.
  RECT whole = {0, 0, hwnd->fbWidth, hwnd->fbHeight};
  clipCount = 0;
  RECT bounds = {0, 0, 0, 0};
  for (int i = 0; i < (hwnd->invalid ? hwnd->dueCount : 1); i++) {
    const RECT& due = hwnd->invalid ? hwnd->dueRects[i] : whole;
    RECT c = {std::max<LONG>(due.left, 0), std::max<LONG>(due.top, 0), std::min<LONG>(due.right, hwnd->fbWidth),
              std::min<LONG>(due.bottom, hwnd->fbHeight)};
    if (c.right <= c.left || c.bottom <= c.top) continue;
    bounds = clipCount == 0 ? c : JoinedRect(bounds, c);
    clips[clipCount++] = c;
  }
  bool erase = hwnd->eraseDue;
  if (erase) FillBox(hwnd, 0, 0, hwnd->fbWidth, hwnd->fbHeight, hwnd->background);
  hwnd->invalid = false;
  hwnd->eraseDue = false;
  if (ps) *ps = {&paintDc, erase ? TRUE : FALSE, bounds};
  return &paintDc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT*) {
  BackendPresent(hwnd);
  return TRUE;
}

HPEN CreatePen(int, int, COLORREF color) { return new GdiObject{true, false, PixelOf(color)}; }
HBRUSH CreateSolidBrush(COLORREF color) { return new GdiObject{false, false, PixelOf(color)}; }
HGDIOBJ GetStockObject(int) { return &stockWhiteBrush; }

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
  if (!hdc || !object) return nullptr;
  HGDIOBJ& slot = object->isPen ? hdc->pen : hdc->brush;
  HGDIOBJ previous = slot;
  slot = object;
  return previous;
}

BOOL DeleteObject(HGDIOBJ object) {
  if (!object || object->stock) return FALSE;
  delete object;
  return TRUE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  Window* w = hdc->window;
  if (right <= left || bottom <= top || !MeetsClip(left, top, right, bottom)) return TRUE;
  FillBox(w, left + 1, top + 1, right - 1, bottom - 1, hdc->brush->pixel);
  uint32_t pen = hdc->pen->pixel;
  for (int x = left; x < right; x++) {
    Plot(w, x, top, pen);
    Plot(w, x, bottom - 1, pen);
  }
  for (int y = top; y < bottom; y++) {
    Plot(w, left, y, pen);
    Plot(w, right - 1, y, pen);
  }
  return TRUE;
}

BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous) {
  if (previous) *previous = hdc->pos;
  hdc->pos = {x, y};
  return TRUE;
}

// A line from the current point to (x, y), leaving out the end pixel.
BOOL LineTo(HDC hdc, int x, int y) {
  Window* w = hdc->window;
  int x0 = hdc->pos.x, y0 = hdc->pos.y;
  int dx = std::abs(x - x0), dy = std::abs(y - y0);
  int sx = x0 < x ? 1 : -1, sy = y0 < y ? 1 : -1;
  int err = dx - dy;
  uint32_t pen = hdc->pen->pixel;
  if (!MeetsClip(std::min(x0, x), std::min(y0, y), std::max(x0, x) + 1, std::max(y0, y) + 1)) x0 = x, y0 = y;
  while (x0 != x || y0 != y) {
    Plot(w, x0, y0, pen);
    int e2 = 2 * err;
    if (e2 > -dy) {
      err -= dy;
      x0 += sx;
    }
    if (e2 < dx) {
      err += dx;
      y0 += sy;
    }
  }
  hdc->pos = {x, y};
  return TRUE;
}

int TextPixelWidth(const std::string& s) {
  int width = 0;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = (unsigned char)s[i];
    uint32_t cp;
    int n;
    if (c < 0x80) { cp = c; n = 1; }
    else if ((c >> 5) == 6) { cp = c & 0x1F; n = 2; }
    else if ((c >> 4) == 14) { cp = c & 0x0F; n = 3; }
    else { cp = c & 0x07; n = 4; }
    for (int k = 1; k < n && i + k < s.size(); k++) cp = (cp << 6) | ((unsigned char)s[i + k] & 0x3F);
    i += n;
    bool half = cp < 0x80 || (cp >= 0xFF61 && cp <= 0xFF9F);  // ASCII and half-width katakana
    width += half ? 7 : 14;
  }
  return width;
}

BOOL TextOut(HDC hdc, int x, int y, const char* text, int length) {
  if (!text || length < 0) return FALSE;
  std::string s(text, (size_t)length);
  // Opaque background: the text's whole box is white with the glyphs black on it, made apart
  // and copied in, so that an unchanged text changes no pixel.
  Window* w = hdc->window;
  int width = TextPixelWidth(s);
  // A text outside the paint's rectangles is neither drawn nor looked at.
  if (width <= 0 || !MeetsClip(x, y, x + width, y + textLineHeight)) return TRUE;
  static std::vector<uint32_t> box;
  box.assign((size_t)width * textLineHeight, 0xFFFFFF);
  if (width > 0) BackendDrawGlyphs(w, x, y, s, box.data());
  for (int i = 0; i < clipCount; i++) {
    const RECT& c = clips[i];
    int x0 = std::max<int>(x, c.left), x1 = std::min<int>(x + width, c.right);
    for (int row = std::max<int>(y, c.top); row < std::min<int>(y + textLineHeight, c.bottom) && x0 < x1; row++)
      CopyRow(w, x0, row, &box[(size_t)(row - y) * width + (x0 - x)], x1 - x0);
  }
  return TRUE;
}

// Whether n pixels at a and b are equal, read 64 bytes a step without stopping at a difference:
// a picture placed again unchanged, the common case, is read once at the cache's full width
// (the widest vectors the processor has, chosen when the program loads, on x86-64 with GCC).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("avx512f", "avx2", "default")))
#endif
static bool SameRow(const uint32_t* a, const uint32_t* b, int n) {
  typedef uint32_t Pixels16 __attribute__((vector_size(64)));
  uint32_t rest = 0;
  int i = 0;
  Pixels16 d = {};
  for (; i + 16 <= n; i += 16) {
    Pixels16 x, y;
    memcpy(&x, a + i, sizeof x);
    memcpy(&y, b + i, sizeof y);
    d |= x ^ y;
  }
  for (; i < n; i++) rest |= a[i] ^ b[i];
  for (int k = 0; k < 16; k++) rest |= d[k];
  return rest == 0;
}

// The part of a stretched copy inside one clip rectangle.
static void StretchWithin(const RECT& clip, Window* w, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                          int srcWidth, int srcHeight, const uint32_t* px, const BITMAPINFOHEADER& h) {
  // Source rows count from the bottom row of the bottom-up DIB: the rectangle covers stored
  // rows ySrc .. ySrc + srcHeight - 1, the last of which is its top row on the screen.
  int x0 = std::max<int>(xDest, clip.left), x1 = std::min<int>(xDest + destWidth, clip.right);
  int y0 = std::max<int>(yDest, clip.top), y1 = std::min<int>(yDest + destHeight, clip.bottom);
  if (x0 >= x1 || y0 >= y1) return;
  if (srcWidth == destWidth && srcHeight == destHeight) {
    // 1:1, the common case (sheet view, magnifier, tool strip, map bands): whole rows at once.
    int sx0 = xSrc + (x0 - xDest), sx1 = xSrc + (x1 - xDest);
    if (sx0 < 0) x0 -= sx0, sx0 = 0;
    if (sx1 > h.biWidth) x1 -= sx1 - h.biWidth;
    for (int y = y0; y < y1 && x0 < x1; y++) {
      long long row = (long long)ySrc + srcHeight - 1 - (y - yDest);
      if (row < 0 || row >= h.biHeight) continue;
      const uint32_t* from = px + row * h.biWidth + sx0;
      if (SameRow(&w->framebuffer[(size_t)y * w->fbWidth + x0], from, x1 - x0)) continue;
      CopyRow(w, x0, y, from, x1 - x0);
    }
    return;
  }
  static std::vector<int> columnOf;
  columnOf.resize((size_t)(x1 - x0));
  for (int x = x0; x < x1; x++) {
    long long sx = xSrc + (long long)(x - xDest) * srcWidth / destWidth;
    columnOf[x - x0] = (sx >= 0 && sx < h.biWidth) ? (int)sx : -1;
  }
  static std::vector<uint32_t> line;
  for (int y = y0; y < y1; y++) {
    long long row = (long long)ySrc + srcHeight - 1 - (long long)(y - yDest) * srcHeight / destHeight;
    if (row < 0 || row >= h.biHeight) continue;
    const uint32_t* src = px + row * h.biWidth;
    if (srcWidth == destWidth && columnOf.front() >= 0 && columnOf.back() >= 0) {
      CopyRow(w, x0, y, src + columnOf.front(), x1 - x0);
      continue;
    }
    // The row as it will be, the columns outside the source keeping what the window shows.
    const uint32_t* dst = &w->framebuffer[(size_t)y * w->fbWidth];
    line.resize((size_t)(x1 - x0));
    for (int x = x0; x < x1; x++) {
      int sx = columnOf[x - x0];
      line[x - x0] = sx >= 0 ? src[sx] & 0x00FFFFFF : dst[x];
    }
    CopyRow(w, x0, y, line.data(), x1 - x0);
  }
}

int StretchDIBits(HDC hdc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                  int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info, UINT, DWORD) {
  if (!hdc || !bits || !info) return 0;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biBitCount != 32 || h.biWidth <= 0 || h.biHeight <= 0) return 0;
  if (destWidth <= 0 || destHeight <= 0 || srcWidth <= 0 || srcHeight <= 0) return 0;
  for (int i = 0; i < clipCount; i++)
    StretchWithin(clips[i], hdc->window, xDest, yDest, destWidth, destHeight, xSrc, ySrc, srcWidth, srcHeight,
                  (const uint32_t*)bits, h);
  return destHeight;
}
