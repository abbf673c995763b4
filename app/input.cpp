// Pointer and keyboard input of the main window: the hit zones of a left press, the drawing
// gesture with the pointer confined to the view area, pen steps, line and box releases, the
// right-button pick, map cursor tracking and the keys.
#include "anim/anim.h"
#include "app/app.h"
#include "edit/edit.h"
#include "export/export.h"
#include "map/map.h"
#include "sheet/sheet.h"

// The view area (magnifier or map view) and the other zones, client coordinates, inclusive.
const int viewAreaX = 10, viewAreaY = 20, viewAreaSide = 256;
const int sheetZoneX0 = 276, sheetZoneX1 = 531, sheetZoneY0 = 20, sheetZoneY1 = 275;
const int toolZoneX0 = 10, toolZoneX1 = 329, toolZoneY0 = 320, toolZoneY1 = 351, toolCell = 32;
const int palZoneX0 = 550, palZoneX1 = 581, palZoneY = 20, palZoneRow = 16;
const int levelZoneX = 336, levelZoneCell = 16;
const int levelZoneY[3] = {300, 330, 360};  // red, green, blue; each 17 pixels high

enum { keyLeft = 37, keyUp = 38, keyRight = 39, keyDown = 40, keyI = 73, keyM = 77, keyO = 79 };

// Position relative to the view area's top-left corner, computed in 16 bits.
static int AreaX(LPARAM l) { return (int16_t)(GET_X_LPARAM(l) - viewAreaX); }
static int AreaY(LPARAM l) { return (int16_t)(GET_Y_LPARAM(l) - viewAreaY); }
static bool InViewArea(int dx, int dy) { return dx >= 0 && dx < viewAreaSide && dy >= 0 && dy < viewAreaSide; }

// The point of a view-area position: a sheet pixel in sheet mode, a map cell in map mode.
static POINT PointAt(int dx, int dy) {
  if (mapMode) return MapCellAt(dx, dy);
  return {viewX0 + dx / magZoom, viewY0 + dy / magZoom};
}

static void RefreshMapHex() {
  FormatMapHex();
  ShowHexPanel();
}

static void RefreshSheetHex() {
  FormatSheetHex(viewX0, viewY0, magZoom);
  ShowHexPanel();
}

// One pen step: a line from the last point to the pointer's point.
static void PenStep(int dx, int dy) {
  if (tool != 0 || !chrSheetBlock || !InViewArea(dx, dy)) return;
  POINT p = PointAt(dx, dy);
  curX = p.x;
  curY = p.y;
  DrawLine(startX, curX, startY, curY, curColour);
  startX = p.x;
  startY = p.y;
  if (mapMode) {
    mapCurX = p.x;
    mapCurY = p.y;
    RefreshMapHex();
  } else {
    RenderMagnifier(viewX0, viewY0, magZoom);
  }
  Repaint(FALSE);
}

static void StartGesture(int dx, int dy) {
  POINT cursor;
  GetCursorPos(&cursor);
  RECT confine = {cursor.x - dx, cursor.y - dy, cursor.x - dx + 255, cursor.y - dy + 255};
  ClipCursor(&confine);
  SaveUndo();
  POINT p = PointAt(dx, dy);
  startX = curX = p.x;
  startY = curY = p.y;
  if (tool == 4) {
    ClearVisitMap();
    if (mapMode)
      FillMap(p.x, p.y);
    else
      FillSheet(p.x, p.y, curColour, viewX0, viewX1, viewY0, viewY1);
  } else {
    PlotPoint(p.x, p.y, curColour);
  }
  if (mapMode)
    RefreshMapHex();
  else
    RenderMagnifier(viewX0, viewY0, magZoom);
  Repaint(FALSE);
  dragActive = 1;
  PenStep(dx, dy);
}

void OnLButtonDown(LPARAM lParam) {
  if (!chrSheetBlock) return;
  int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  int dx = AreaX(lParam), dy = AreaY(lParam);
  if (InViewArea(dx, dy)) {
    StartGesture(dx, dy);
    return;
  }
  if (x >= sheetZoneX0 && x <= sheetZoneX1 && y >= sheetZoneY0 && y <= sheetZoneY1) {
    ChooseSheetTile(x - sheetZoneX0, y - sheetZoneY0);
    if (!mapMode) {
      RenderMagnifier(viewX0, viewY0, magZoom);
      RefreshSheetHex();
    }
    Repaint(FALSE);
    return;
  }
  if (x >= toolZoneX0 && x <= toolZoneX1 && y >= toolZoneY0 && y <= toolZoneY1) {
    int cell = (x - toolZoneX0) / toolCell;
    if (cell < 5)
      tool = cell;
    else
      brush = cell - 5;
    Repaint(FALSE);
    return;
  }
  for (int i = 0; i < 16; i++) {
    if (x >= palZoneX0 && x <= palZoneX1 && y >= palZoneY + palZoneRow * i && y <= palZoneY + palZoneRow * i + 15) {
      SelectPalRow(i);
      RefreshSheetHex();
      Repaint(FALSE);
      return;
    }
    // Level cells are tested 17 pixels wide and high: a shared edge belongs to the lower level.
    for (int ch = 0; ch < 3; ch++) {
      if (x >= levelZoneX + levelZoneCell * i && x <= levelZoneX + levelZoneCell * (i + 1) &&
          y >= levelZoneY[ch] && y <= levelZoneY[ch] + 16) {
        EditLevel(ch, i);
        RenderMagnifier(viewX0, viewY0, magZoom);
        RefreshSheetHex();
        Repaint(FALSE);
        return;
      }
    }
  }
}

void OnMouseMove(LPARAM lParam) {
  int dx = AreaX(lParam), dy = AreaY(lParam);
  if (dragActive == 1) {
    PenStep(dx, dy);
    return;
  }
  if (mapMode && InViewArea(dx, dy)) {
    TrackMapCursor(dx, dy);
    Repaint(FALSE);
  }
}

void OnLButtonUp(LPARAM lParam) {
  if (dragActive != 1) return;
  ClipCursor(nullptr);
  int dx = AreaX(lParam), dy = AreaY(lParam);
  if (tool >= 1 && tool <= 3 && chrSheetBlock && InViewArea(dx, dy)) {
    POINT p = PointAt(dx, dy);
    curX = p.x;
    curY = p.y;
    if (tool == 1)
      DrawLine(startX, curX, startY, curY, curColour);
    else
      DrawBox(startX, curX, startY, curY, curColour, tool == 2 ? 1 : 0);
    if (mapMode)
      RefreshMapHex();
    else
      RenderMagnifier(viewX0, viewY0, magZoom);
    Repaint(FALSE);
  }
  dragActive = 0;
}

void OnRButtonDown(LPARAM lParam) {
  int dx = AreaX(lParam), dy = AreaY(lParam);
  if (!chrSheetBlock || !InViewArea(dx, dy)) return;
  if (mapMode) {
    PickMapTile(dx, dy);
  } else {
    POINT p = PointAt(dx, dy);
    curColour = PickColour(p.x, p.y);
  }
  Repaint(FALSE);
}

// ---- keys --------------------------------------------------------------------------------------

// The arrow keys and buttons: shift the view block in sheet mode, scroll the map in map mode.
void ArrowCommand(int dir) {
  if (mapMode) {
    ScrollMap(dir);
    RefreshMapHex();
  } else {
    ShiftBlock(dir, viewX0, viewX1, viewY0, viewY1);
    RenderMagnifier(viewX0, viewY0, magZoom);
  }
  Repaint(FALSE);
}

// Zoom in (in = 1) or out: the magnifier in sheet mode, the map window in map mode.
void ZoomCommand(int in) {
  if (mapMode) {
    if (in ? ZoomMapIn() : ZoomMapOut()) RefreshMapHex();
  } else {
    if (in)
      ZoomMagnifierIn();
    else
      ZoomMagnifierOut();
    RenderMagnifier(viewX0, viewY0, magZoom);
    RefreshSheetHex();
  }
  Repaint(FALSE);
}

int OnKeyDown(WPARAM wParam) {
  switch (LOWORD(wParam)) {
    case keyLeft: ArrowCommand(shiftLeft); return 1;
    case keyRight: ArrowCommand(shiftRight); return 1;
    case keyUp: ArrowCommand(shiftUp); return 1;
    case keyDown: ArrowCommand(shiftDown); return 1;
    case keyI: ZoomCommand(1); return 1;
    case keyO: ZoomCommand(0); return 1;
    case keyM:
      ToggleMapMode();
      Repaint(FALSE);
      return 1;
    default:
      return 0;
  }
}
