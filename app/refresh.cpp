// The refreshes every handler ends with: repainting the window, showing the hex text, the
// refresh table's steps in their fixed order, and a reader's or writer's report as its message
// box. Below the handlers, so that input, commands and the session call down to it.
#include <algorithm>
#include <cstring>

#include "anim/anim.h"
#include "app/app.h"
#include "app/layout.h"
#include "edit/edit.h"
#include "export/export.h"
#include "map/map.h"
#include "state/state.h"

int32_t hexPanelShows = hexShowsNothing;

uint8_t mapViewPainted[16384];
int32_t mapViewPaintedX = 0, mapViewPaintedY = 0, mapViewPaintedZoom = 0;

// After a paint that showed every cell of the map view that differed: what it shows now.
static void NoteMapViewPainted() {
  if (!mapMode) {
    mapViewPaintedZoom = 0;
    return;
  }
  memcpy(mapViewPainted, map_data, sizeof mapViewPainted);
  mapViewPaintedX = mapOrgX;
  mapViewPaintedY = mapOrgY;
  mapViewPaintedZoom = mapZoom;
}

void Repaint(BOOL erase) {
  if (!hwndMain) return;
  InvalidateRect(hwndMain, nullptr, erase);
  UpdateWindow(hwndMain);
  NoteMapViewPainted();
}

// The panel is set only when its text differs (the window layer compares), so an unchanged
// text costs no new layout. Shown this way the text names nothing the panel follows; Refresh
// notes what it built the text from after showing it.
void ShowHexPanel() {
  hexPanelShows = hexShowsNothing;
  if (hwndHexPanel) SetWindowText(hwndHexPanel, textBuf);
}

void Refresh(int what) {
  if (what & refreshModeView) what |= mapMode ? refreshMapHex : refreshMagnifier;
  // The text of what the panel shows, when that changed, unless a text is rebuilt anyway.
  if (!(what & (refreshSheetHex | refreshMapHex))) {
    int shows = hexPanelShows != hexShowsNothing ? hexPanelShows : mapMode ? hexShowsMap : hexShowsSheet;
    if ((what & refreshSheetShown) && shows == hexShowsSheet) what |= refreshSheetHex;
    if ((what & refreshMapShown) && shows == hexShowsMap) what |= refreshMapHex;
  }
  if (what & refreshMagnifier) RenderMagnifier(viewX0, viewY0, magZoom);
  if (what & refreshSheetHex) {
    FormatSheetHex(viewX0, viewY0, magZoom);
    ShowHexPanel();
    hexPanelShows = hexShowsSheet;
  }
  if (what & refreshMapHex) {
    FormatMapHex();
    ShowHexPanel();
    hexPanelShows = hexShowsMap;
  }
  if (what & refreshErase)
    Repaint(TRUE);
  else if (what & refreshPaint)
    Repaint(FALSE);
}

// After a pen step changed sheet pixels inside the box x0..x1 x y0..y1 (inclusive): the
// magnifier rows that show them are rendered again, and only the parts of the window that show
// the box are painted: its spot in the sheet view, in the magnifier and the preview square.
void RefreshSheetBox(int x0, int y0, int x1, int y1) {
  if (mapMode) return;
  RenderMagnifierRows(viewX0, viewY0, magZoom, y0, y1);
  if (!hwndMain) return;
  // Sheet pixel x of the view is magnifier columns (x - viewX0) * n - 1 to (x - viewX0) * n + n - 2,
  // and the same for rows; the grid over them depends on the position only.
  const int n = magZoom;
  RECT spots[3] = {
      {sheetViewX + x0, sheetViewY + y0, sheetViewX + x1 + 1, sheetViewY + y1 + 1},
      {viewAreaX + std::max((x0 - viewX0) * n - 1, 0), viewAreaY + std::max((y0 - viewY0) * n - 1, 0),
       viewAreaX + std::min((x1 + 1 - viewX0) * n - 1, magSide), viewAreaY + std::min((y1 + 1 - viewY0) * n - 1, magSide)},
      {animPreviewX, animPreviewY, animPreviewX + animPreviewSide, animPreviewY + animPreviewSide}};
  for (const RECT& r : spots) InvalidateRect(hwndMain, &r, FALSE);
  UpdateWindow(hwndMain);
}

// The mode line, as wide as its longest text.
static const RECT modeLine = {zoomTextX, statusTextY, zoomTextX + statusCharWidth * zoomTextLongest,
                              statusTextY + statusLineHeight};

void RefreshMapCells() {
  if (!mapMode || !hwndMain) return;
  const int z = mapZoom, cells = mapViewSide / std::max(z, 1);
  if (mapViewPaintedZoom != z || mapViewPaintedX != mapOrgX || mapViewPaintedY != mapOrgY) {
    Repaint(FALSE);  // the view moved since its last paint: all of it
    return;
  }
  // The box of the cells of the view that differ from what its last paint showed.
  int x0 = cells, y0 = cells, x1 = -1, y1 = -1;
  for (int i = 0; i < cells; i++) {
    const uint8_t* now = &MapCell(mapOrgX + i, mapOrgY);
    const uint8_t* shown = &mapViewPainted[(mapOrgX + i) * mapSide + mapOrgY];
    if (memcmp(now, shown, (size_t)cells) == 0) continue;
    x0 = std::min(x0, i);
    x1 = i;
    for (int j = 0; j < cells; j++)
      if (now[j] != shown[j]) y0 = std::min(y0, j), y1 = std::max(y1, j);
  }
  InvalidateRect(hwndMain, &modeLine, FALSE);
  if (x1 >= 0) {
    RECT r = {viewAreaX + x0 * z, viewAreaY + y0 * z, viewAreaX + (x1 + 1) * z, viewAreaY + (y1 + 1) * z};
    InvalidateRect(hwndMain, &r, FALSE);
  }
  UpdateWindow(hwndMain);
  NoteMapViewPainted();
}

void RefreshMapCursor() {
  if (!mapMode || !hwndMain) return;
  InvalidateRect(hwndMain, &modeLine, FALSE);
  UpdateWindow(hwndMain);
}

void ShowReport(const Report& report) {
  if (report.fault != faultNone) MessageBox(hwndMain, ReportMessage(report), ReportTitle(report), MB_OK);
}
