// Painting the main window: the composition in its fixed order, the status texts, and the panels
// (swatch, palette column, level bars, tool marks, map guides, view outline, red frames). Every
// picture the layers below make (the sheet, the magnifier, the map window, the frame preview, the
// tool strip) is placed here, at the positions of app/layout.h.
#include <cstdio>
#include <cstring>

#include "anim/anim.h"
#include "app/app.h"
#include "app/layout.h"
#include "edit/edit.h"
#include "map/map.h"
#include "sheet/sheet.h"

// ---- status texts ------------------------------------------------------------------------------

static void Text(HDC dc, int x, int y, const char* text) { TextOut(dc, x, y, text, (int)strlen(text)); }

// A status line whose length changes: its box, as wide as its longest text (in half-width
// characters), is cleared to the background, so no tail of a longer earlier text stays. Only the
// part right of the text is cleared: the text's own box is opaque, and a pixel written twice in
// one paint would count as changed.
static void StatusLine(HDC dc, int x, int y, int longest, const char* text) {
  int end = x + statusCharWidth * (int)strlen(text);  // the line's texts are half-width only
  if (end < x + statusCharWidth * longest) {
    HPEN white = CreatePen(PS_SOLID, 1, 0xFFFFFF);
    HGDIOBJ previousPen = SelectObject(dc, white);
    HGDIOBJ previousBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
    Rectangle(dc, end, y, x + statusCharWidth * longest, y + statusLineHeight);
    SelectObject(dc, previousBrush);
    SelectObject(dc, previousPen);
    DeleteObject(white);
  }
  Text(dc, x, y, text);
}

void DrawStatusTexts(HDC dc) {
  char buf[256];
  uint32_t entry = Pal[curIndex];
  Text(dc, swapTextX, statusTextY, "パレット交換");
  snprintf(buf, sizeof buf, "%d/%d  %4dmSEC  ", animIndex + 1, animCount, animInterval);
  StatusLine(dc, animTextX, animTextY, animTextLongest, buf);
  animIndexDrawn = animIndex;
  Text(dc, animLabelX, animLabelY, "ｱﾆﾒ");
  snprintf(buf, sizeof buf, "%X ", (entry >> 20) & 0xF);
  Text(dc, levelTextX, levelBarY[chanRed], buf);
  snprintf(buf, sizeof buf, "%X ", (entry >> 12) & 0xF);
  Text(dc, levelTextX, levelBarY[chanGreen], buf);
  snprintf(buf, sizeof buf, "%X ", (entry >> 4) & 0xF);
  Text(dc, levelTextX, levelBarY[chanBlue], buf);
  if (mapMode == 1)
    snprintf(buf, sizeof buf, "MAP  %2d (x:%3d y:%3d)  (x:%3d y:%3d)", 256 / mapZoom, mapOrgX, mapOrgY,
             mapCurX, mapCurY);
  else
    snprintf(buf, sizeof buf, "Ocula x%2d (%3dx%3d)        ", magZoom, 256 / magZoom, 256 / magZoom);
  StatusLine(dc, zoomTextX, statusTextY, zoomTextLongest, buf);
  snprintf(buf, sizeof buf, "View x(%3d-%3d),y(%3d-%3d)  %3d    ", viewX0 / 16, (viewX1 - 1) / 16,
           viewY0 / 16, (viewY1 - 1) / 16, curTile);
  Text(dc, viewTextX, statusTextY, buf);
  Text(dc, paletteTextX, statusTextY, "PALETTE");
}

// ---- panels ------------------------------------------------------------------------------------

// A stored colour 0x00RRGGBB as the brush colour of an area: high nibbles only, red and blue
// changing places.
static COLORREF AreaColour(uint32_t c) {
  return ((c & 0xF0) << 16) | (((c >> 8) & 0xF0) << 8) | ((c >> 16) & 0xF0);
}

// A box outlined with the selected pen and filled with a brush made for it.
static void FilledBox(HDC dc, int l, int t, int r, int b, COLORREF fill) {
  HBRUSH brushObj = CreateSolidBrush(fill);
  HGDIOBJ previous = SelectObject(dc, brushObj);
  Rectangle(dc, l, t, r, b);
  SelectObject(dc, previous);
  DeleteObject(brushObj);
}

// A closed outline through four corners, with the pen made for it.
static void Outline(HDC dc, COLORREF colour, const POINT (&p)[4]) {
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ previous = SelectObject(dc, pen);
  MoveToEx(dc, p[0].x, p[0].y, nullptr);
  for (int i = 1; i <= 4; i++) LineTo(dc, p[i % 4].x, p[i % 4].y);
  SelectObject(dc, previous);
  DeleteObject(pen);
}

static void LevelBars(HDC dc, uint32_t entry) {
  int level[3] = {(int)(entry >> 20) & 0xF, (int)(entry >> 12) & 0xF, (int)(entry >> 4) & 0xF};
  for (int ch = 0; ch < 3; ch++)
    for (int k = 0; k <= level[ch]; k++)
      FilledBox(dc, levelBarX + levelCell * k, levelBarY[ch], levelBarX + levelCell * (k + 1),
                levelBarY[ch] + levelCell, (COLORREF)(13 * k + 50) << (8 * ch));
  for (int ch = 0; ch < 3; ch++)
    for (int k = level[ch] + 1; k <= 15; k++)
      FilledBox(dc, levelBarX + levelCell * k, levelBarY[ch], levelBarX + levelCell * (k + 1),
                levelBarY[ch] + levelCell, 0);
}

void DrawPanels(HDC dc, int x0, int x1, int y0, int y1, uint32_t colour) {
  HPEN black = CreatePen(PS_SOLID, 1, 0x000000);
  HGDIOBJ previousPen = SelectObject(dc, black);
  FilledBox(dc, colourSwatchX0, colourSwatchY0, colourSwatchX1, colourSwatchY1, AreaColour(colour));
  FilledBox(dc, palColumnX0, palRowY, palSwatchX0, palRowY + 16 * palRowHeight, 0);
  FilledBox(dc, palSwatchX1, palRowY, palColumnX1, palRowY + 16 * palRowHeight, 0);
  for (int i = 0; i < 16; i++) {
    int top = palRowY + palRowHeight * i;
    if (i == curIndex) {
      FilledBox(dc, palColumnX0, top, palColumnX1, top + palRowHeight, 0xFFFFFF);
      LevelBars(dc, Pal[i]);
    }
    FilledBox(dc, palSwatchX0, top, palSwatchX1, top + palRowHeight, AreaColour(Pal[i]));
  }
  SelectObject(dc, previousPen);
  DeleteObject(black);

  HPEN white = CreatePen(PS_SOLID, 1, 0xFFFFFF);
  previousPen = SelectObject(dc, white);
  for (int j = 0; j < toolCellCount; j++)
    FilledBox(dc, toolStripX + toolCell * j, toolMarkY0, toolStripX + toolCell * j + 33, toolMarkY1,
              (j == tool || j == brush + toolCount) ? 0x000000 : 0xFFFFFF);
  SelectObject(dc, previousPen);
  DeleteObject(white);

  const COLORREF red = 0x0000FF, green = 0x00FF00;
  if (mapMode == 1 && gridOn == 1) {
    // The map guides: a tall and a wide rectangle over the map view.
    const int* t = mapGuideTall;
    const int* w = mapGuideWide;
    Outline(dc, red, {{t[0], t[1]}, {t[2], t[1]}, {t[2], t[3]}, {t[0], t[3]}});
    Outline(dc, red, {{w[0], w[1]}, {w[0], w[3]}, {w[2], w[3]}, {w[2], w[1]}});
  }
  int L = sheetViewX + x0 - 1, T = sheetViewY + y0 - 1, R = sheetViewX + x1, B = sheetViewY + y1;
  Outline(dc, green, {{L, T}, {L, B}, {R, B}, {R, T}});
  Outline(dc, red, {{viewFrameX0, viewFrameY0}, {viewFrameX1, viewFrameY0}, {viewFrameX1, viewFrameY1},
                    {viewFrameX0, viewFrameY1}});
  Outline(dc, red, {{sheetFrameX0, sheetFrameY0}, {sheetFrameX1, sheetFrameY0}, {sheetFrameX1, sheetFrameY1},
                    {sheetFrameX0, sheetFrameY1}});
}

// ---- the pictures --------------------------------------------------------------------------------

// A picture block shown 1:1 with its top-left pixel at client (x, y).
static void PlacePicture(HDC dc, int x, int y, int width, int height, uint8_t* block) {
  StretchDIBits(dc, x, y, width, height, 0, 0, width, height, DibPixels(block), DibInfo(block), DIB_RGB_COLORS,
                SRCCOPY);
}

// A band of the map window's picture, placed as soon as it is composed.
static void PlaceMapBand(int top, void* dc) {
  StretchDIBits(static_cast<HDC>(dc), viewAreaX, viewAreaY + top, mapViewSide, mapViewBand, 0, 0, mapViewSide,
                mapViewBand, mapViewPixels, DibInfo(mapViewBlock), DIB_RGB_COLORS, SRCCOPY);
}

void DrawMapView(HDC dc) { RenderMapView(PlaceMapBand, dc); }

void DrawAnimFrame(HDC dc) {
  if (RenderAnimFrame())
    PlacePicture(dc, animPreviewX, animPreviewY, animPreviewSide, animPreviewSide, animPreviewBlock);
}

// ---- the composition ---------------------------------------------------------------------------

int32_t animIndexDrawn = -1;

// After a playback step: what moves with time is the preview and its frame counter (which shows
// the frame of the paint before). When a paint would show either differently, only their
// rectangle is painted.
void RepaintAnimation() {
  if (!hwndMain) return;
  if (animShown == (uint32_t)animIndex && animIndex == animIndexDrawn) return;
  const int counterWidth = 20 * statusCharWidth;  // "16/16  1100mSEC  " and more
  RECT r = {animPreviewX, animPreviewY, animTextX + counterWidth, animTextY + statusLineHeight};
  InvalidateRect(hwndMain, &r, FALSE);
  UpdateWindow(hwndMain);
}

// Whether the paint's rectangle meets the box of a picture at (x, y).
static bool Meets(const RECT& r, int x, int y, int width, int height) {
  return r.left < x + width && r.right > x && r.top < y + height && r.bottom > y;
}

void PaintMainWindow(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  DrawStatusTexts(dc);
  if (chrSheetBlock) {
    // Clipping modes: the whole sheet, its top-left 224 x 144, or its top-left 144 x 224.
    int w = sheetWidth, h = sheetHeight;
    if (viewMode == 1) w = 224, h = 144;
    if (viewMode == 2) w = 144, h = 224;
    StretchDIBits(dc, sheetViewX, sheetViewY, w, h, 0, sheetHeight - h, w, h, ChrSheet,
                  DibInfo(chrSheetBlock), DIB_RGB_COLORS, SRCCOPY);
    // The map window and the frame preview are composed only for a paint that shows them (a
    // hover paints the mode line alone).
    if (mapMode == 1 && Meets(ps.rcPaint, viewAreaX, viewAreaY, mapViewSide, mapViewSide)) DrawMapView(dc);
    if (Meets(ps.rcPaint, animPreviewX, animPreviewY, animPreviewSide, animPreviewSide)) DrawAnimFrame(dc);
  }
  if (magnifierBlock && mapMode == 0) PlacePicture(dc, viewAreaX, viewAreaY, magSide, magSide, magnifierBlock);
  if (toolStripBlock) PlacePicture(dc, toolStripX, toolStripY, toolStripWidth, toolStripHeight, toolStripBlock);
  DrawPanels(dc, viewX0, viewX1, viewY0, viewY1, curColour);
  EndPaint(hwnd, &ps);
}
