// Pointer and keyboard input of the main window: the hit zones of a left press, the drawing
// gesture with the pointer confined to the view area, pen steps, line and box releases with the
// gesture's step in the history, the right-button pick, map cursor tracking and the keys.
#include <algorithm>

#include "anim/anim.h"
#include "app/app.h"
#include "app/layout.h"
#include "edit/edit.h"
#include "export/export.h"
#include "map/map.h"
#include "sheet/sheet.h"

enum { keyLeft = 37, keyUp = 38, keyRight = 39, keyDown = 40, keyI = 73, keyM = 77, keyO = 79 };
enum { keyC = 67, keyQ = 81, keyS = 83, keyV = 86, keyY = 89, keyZ = 90 };
const int wheelNotch = 120;

// Position relative to the view area's top-left corner, computed in 16 bits.
static int AreaX(LPARAM l) { return (int16_t)(GET_X_LPARAM(l) - viewAreaX); }
static int AreaY(LPARAM l) { return (int16_t)(GET_Y_LPARAM(l) - viewAreaY); }
static bool InViewArea(int dx, int dy) { return dx >= 0 && dx < viewAreaSide && dy >= 0 && dy < viewAreaSide; }

// Hit zones, inclusive of both edges.
static bool InZone(int x, int y, int x0, int x1, int y0, int y1) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
static bool InSheetView(int x, int y) {
  return InZone(x, y, sheetViewX, sheetViewX + sheetSide - 1, sheetViewY, sheetViewY + sheetSide - 1);
}
static bool InToolStrip(int x, int y) {
  return InZone(x, y, toolStripX, toolStripX + toolCell * toolCellCount - 1, toolStripY, toolStripY + toolStripHeight);
}
static bool InPalRow(int x, int y, int i) {
  int top = palRowY + palRowHeight * i;
  return InZone(x, y, palSwatchX0, palSwatchX1 - 1, top, top + palRowHeight - 1);
}
// Level cells are tested 17 pixels wide and high: a shared edge belongs to the lower level.
static bool InLevelCell(int x, int y, int channel, int level) {
  return InZone(x, y, levelBarX + levelCell * level, levelBarX + levelCell * (level + 1), levelBarY[channel],
                levelBarY[channel] + levelCell);
}

// The point of a view-area position: a sheet pixel in sheet mode, a map cell in map mode.
static POINT PointAt(int dx, int dy) {
  if (mapMode) return MapCellAt(dx, dy);
  return {viewX0 + dx / magZoom, viewY0 + dy / magZoom};
}

// One pen step: a line from the last point to the pointer's point.
static void PenStep(int dx, int dy) {
  if (tool != toolPen || !chrSheetBlock || !InViewArea(dx, dy)) return;
  POINT p = PointAt(dx, dy);
  curX = p.x;
  curY = p.y;
  DrawLine(startX, curX, startY, curY, curColour);
  if (mapMode) {
    mapCurX = p.x;
    mapCurY = p.y;
    // The cells on screen first, then the panel's text of the map window.
    RefreshMapCells();
    Refresh(refreshModeView);
  } else {
    // A line changes only pixels inside the box of its two ends.
    RefreshSheetBox(std::min(startX, curX), std::min(startY, curY), std::max(startX, curX),
                    std::max(startY, curY));
  }
  startX = p.x;
  startY = p.y;
}

static void StartGesture(int dx, int dy) {
  // A gesture whose release never came ends here.
  if (dragActive) RecordGestureStep();
  BeginGestureStep(tool);
  // The view area on the screen, from the window's own place: the pointer may have moved on
  // since the press (a rectangle taken from where it is now would be shifted by that much).
  POINT corner = {viewAreaX, viewAreaY};
  ClientToScreen(hwndMain, &corner);
  RECT confine = {corner.x, corner.y, corner.x + viewAreaSide - 1, corner.y + viewAreaSide - 1};
  ClipCursor(&confine);
  SaveUndo();
  POINT p = PointAt(dx, dy);
  startX = curX = p.x;
  startY = curY = p.y;
  if (tool == toolFill) {
    ClearVisitMap();
    if (mapMode)
      FillMap(p.x, p.y);
    else
      FillSheet(p.x, p.y, curColour, viewX0, viewX1, viewY0, viewY1);
  } else {
    PlotPoint(p.x, p.y, curColour);
  }
  Refresh(refreshModeView | refreshPaint);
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
  if (InSheetView(x, y)) {
    ChooseSheetTile(x - sheetViewX, y - sheetViewY);
    Refresh(mapMode ? refreshPaint : refreshMagnifier | refreshSheetHex | refreshPaint);
    return;
  }
  if (InToolStrip(x, y)) {
    int cell = (x - toolStripX) / toolCell;
    if (cell < toolCount)
      tool = cell;
    else
      brush = cell - toolCount;
    Refresh(refreshPaint);
    return;
  }
  for (int i = 0; i < 16; i++) {
    if (InPalRow(x, y, i)) {
      SelectPalRow(i);
      Refresh(refreshSheetHex | refreshPaint);
      return;
    }
    for (int ch = chanRed; ch <= chanBlue; ch++) {
      if (InLevelCell(x, y, ch, i)) {
        EditLevel(ch, i);
        RecordStep(stepPalette);
        Refresh(refreshMagnifier | refreshSheetHex | refreshPaint);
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
    int x = mapCurX, y = mapCurY;
    TrackMapCursor(dx, dy);
    if (mapCurX != x || mapCurY != y) RefreshMapCursor();  // else the mode line reads the same
  }
}

void OnLButtonUp(LPARAM lParam) {
  if (dragActive != 1) return;
  ClipCursor(nullptr);
  int dx = AreaX(lParam), dy = AreaY(lParam);
  bool shapeTool = tool == toolLine || tool == toolFilledBox || tool == toolBoxOutline;
  if (shapeTool && chrSheetBlock && InViewArea(dx, dy)) {
    POINT p = PointAt(dx, dy);
    curX = p.x;
    curY = p.y;
    if (tool == toolLine)
      DrawLine(startX, curX, startY, curY, curColour);
    else
      DrawBox(startX, curX, startY, curY, curColour, tool == toolFilledBox ? 1 : 0);
    Refresh(refreshModeView | refreshPaint);
  }
  dragActive = 0;
  // The gesture's step, and the panel's text of what the gesture changed.
  EndGestureStep();
  Refresh(mapMode ? refreshMapShown : refreshSheetShown);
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
  Refresh(refreshPaint);
}

// ---- keys --------------------------------------------------------------------------------------

// The usual shortcuts, each the command of its button, and the history's Ctrl+Z and Ctrl+Y
// (Ctrl+Shift+Z as well); Ctrl+S saves to the work's own file (SaveFileCommand) and Ctrl+Shift+S
// through the dialog; Ctrl+Q quits as the menu's 終了 does. The hex panel keeps its own keys: they reach the window only while the
// panel does not have the focus.
static int OnShortcut(int key) {
  switch (key) {
    case keyZ:
      if (GetKeyState(VK_SHIFT) < 0)
        RedoStepCommand();
      else
        UndoStepCommand();
      return 1;
    case keyY: RedoStepCommand(); return 1;
    case keyS:
      if (GetKeyState(VK_SHIFT) < 0)
        SaveAsCommand();
      else
        SaveFileCommand();
      return 1;
    case keyO: OnCommand(idLoad); return 1;
    case keyC: OnCommand(idCopy); return 1;
    case keyV: OnCommand(idPaste); return 1;
    case keyQ: MenuCommand(idQuit); return 1;  // 終了, as the menu's item
    default: return 0;
  }
}

// The wheel over the view area zooms as the keys I and O do, one step a notch.
void OnMouseWheel(WPARAM wParam, LPARAM lParam) {
  if (!InViewArea(AreaX(lParam), AreaY(lParam))) {
    wheelRest = 0;
    return;
  }
  wheelRest += (int16_t)HIWORD(wParam);
  for (; wheelRest >= wheelNotch; wheelRest -= wheelNotch) ZoomCommand(1);
  for (; wheelRest <= -wheelNotch; wheelRest += wheelNotch) ZoomCommand(0);
}

int OnKeyDown(WPARAM wParam) {
  // A key while the button is down: the gesture so far is a step of its own before the key acts.
  if (dragActive) RecordGestureStep();
  if (GetKeyState(VK_CONTROL) < 0 && OnShortcut(LOWORD(wParam))) return 1;
  switch (LOWORD(wParam)) {
    case keyLeft: ArrowCommand(shiftLeft); return 1;
    case keyRight: ArrowCommand(shiftRight); return 1;
    case keyUp: ArrowCommand(shiftUp); return 1;
    case keyDown: ArrowCommand(shiftDown); return 1;
    case keyI: ZoomCommand(1); return 1;
    case keyO: ZoomCommand(0); return 1;
    case keyM: ModeCommand(); return 1;
    default: return 0;
  }
}
