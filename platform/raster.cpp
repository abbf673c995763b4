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

static uint32_t PixelOf(COLORREF c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

static inline void Plot(Window* w, int x, int y, uint32_t v) {
  if (x >= 0 && y >= 0 && x < w->fbWidth && y < w->fbHeight) w->framebuffer[(size_t)y * w->fbWidth + x] = v;
}

static void FillBox(Window* w, int l, int t, int r, int b, uint32_t v) {
  l = std::max(l, 0);
  t = std::max(t, 0);
  r = std::min(r, w->fbWidth);
  b = std::min(b, w->fbHeight);
  for (int y = t; y < b; y++) std::fill_n(&w->framebuffer[(size_t)y * w->fbWidth + l], std::max(0, r - l), v);
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  paintDc = {hwnd, &defaultPen, &stockWhiteBrush, {0, 0}};
  bool erase = hwnd->eraseDue;
  if (erase) FillBox(hwnd, 0, 0, hwnd->fbWidth, hwnd->fbHeight, hwnd->background);
  hwnd->invalid = false;
  hwnd->eraseDue = false;
  if (ps) *ps = {&paintDc, erase ? TRUE : FALSE, {0, 0, hwnd->fbWidth, hwnd->fbHeight}};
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
  if (right <= left || bottom <= top) return TRUE;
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
  // Opaque background: the text's whole box is white, then the glyphs are drawn black on it.
  FillBox(hdc->window, x, y, x + TextPixelWidth(s), y + textLineHeight, 0xFFFFFF);
  BackendDrawGlyphs(hdc->window, x, y, s);
  return TRUE;
}

int StretchDIBits(HDC hdc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                  int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info, UINT, DWORD) {
  if (!hdc || !bits || !info) return 0;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biBitCount != 32 || h.biWidth <= 0 || h.biHeight <= 0) return 0;
  if (destWidth <= 0 || destHeight <= 0 || srcWidth <= 0 || srcHeight <= 0) return 0;
  Window* w = hdc->window;
  const uint32_t* px = (const uint32_t*)bits;
  // Source rows count from the bottom row of the bottom-up DIB: the rectangle covers stored
  // rows ySrc .. ySrc + srcHeight - 1, the last of which is its top row on the screen.
  int x0 = std::max(xDest, 0), x1 = std::min(xDest + destWidth, w->fbWidth);
  int y0 = std::max(yDest, 0), y1 = std::min(yDest + destHeight, w->fbHeight);
  if (x0 >= x1 || y0 >= y1) return destHeight;
  if (srcWidth == destWidth && srcHeight == destHeight) {
    // 1:1, the common case (sheet view, magnifier, tool strip, map bands): whole rows at once.
    int sx0 = xSrc + (x0 - xDest), sx1 = xSrc + (x1 - xDest);
    if (sx0 < 0) x0 -= sx0, sx0 = 0;
    if (sx1 > h.biWidth) x1 -= sx1 - h.biWidth;
    for (int y = y0; y < y1 && x0 < x1; y++) {
      long long row = (long long)ySrc + srcHeight - 1 - (y - yDest);
      if (row < 0 || row >= h.biHeight) continue;
      memcpy(&w->framebuffer[(size_t)y * w->fbWidth + x0], px + row * h.biWidth + sx0, 4 * (size_t)(x1 - x0));
    }
    return destHeight;
  }
  static std::vector<int> columnOf;
  columnOf.resize((size_t)(x1 - x0));
  for (int x = x0; x < x1; x++) {
    long long sx = xSrc + (long long)(x - xDest) * srcWidth / destWidth;
    columnOf[x - x0] = (sx >= 0 && sx < h.biWidth) ? (int)sx : -1;
  }
  for (int y = y0; y < y1; y++) {
    long long row = (long long)ySrc + srcHeight - 1 - (long long)(y - yDest) * srcHeight / destHeight;
    if (row < 0 || row >= h.biHeight) continue;
    const uint32_t* src = px + row * h.biWidth;
    uint32_t* dst = &w->framebuffer[(size_t)y * w->fbWidth];
    if (srcWidth == destWidth && columnOf.front() >= 0 && columnOf.back() >= 0) {
      memcpy(dst + x0, src + columnOf.front(), 4 * (size_t)(x1 - x0));
      continue;
    }
    for (int x = x0; x < x1; x++) {
      int sx = columnOf[x - x0];
      if (sx >= 0) dst[x] = src[sx] & 0x00FFFFFF;
    }
  }
  return destHeight;
}
