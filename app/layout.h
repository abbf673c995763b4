// The geometry of the main window's client area: where each picture, panel, status text and
// control sits. Painting draws at these positions, hit-testing reads the same ones and the
// controls are created at them, so a position is written once, here. Client coordinates, x to the
// right, y down; "side" is a square's edge. The layers below the window make pictures of their
// own sizes (the magnifier, the map window, the frame preview); only this header says where
// they show.
#pragma once

#include "anim/anim.h"
#include "app/app.h"
#include "map/map.h"

// ---- the view area: the magnifier, or in map mode the map view ----------------------------------
const int viewAreaX = 10, viewAreaY = 20, viewAreaSide = mapViewSide;
// In map mode with the grid on, two guides over the map view: a tall and a wide rectangle
// (outline corners, inclusive).
const int mapGuideTall[4] = {65, 35, 209, 259};  // left, top, right, bottom
const int mapGuideWide[4] = {25, 75, 249, 219};

// ---- the sheet view: the whole sheet at 1:1 --------------------------------------------------------
const int sheetViewX = 276, sheetViewY = 20;

// ---- the tool strip: ten 32-pixel cells, tools then brushes, and the marks under them ------------
const int toolStripX = 10, toolStripY = 320;
const int toolStripWidth = 319, toolStripHeight = 31;  // the bottom-left part of tool.tpt shown
const int toolCell = 32;
const int toolCellCount = 10;
const int toolMarkY0 = 351, toolMarkY1 = 366;          // the row of marks under the cells

// ---- the palette column: sixteen rows of swatches, the selected row framed in white -------------
const int palColumnX0 = 545, palColumnX1 = 587;
const int palSwatchX0 = 550, palSwatchX1 = 582;
const int palRowY = 20, palRowHeight = 16;

// ---- the current colour's swatch and the level bars of the selected entry -----------------------
const int colourSwatchX0 = 545, colourSwatchY0 = 278, colourSwatchX1 = 587, colourSwatchY1 = 294;
const int levelBarX = 336, levelCell = 16;
const int levelBarY[3] = {300, 330, 360};  // red, green, blue
const int levelTextX = 600;                // the level's hex digit beside each bar

// ---- status texts --------------------------------------------------------------------------------
const int zoomTextX = 10, viewTextX = 276, paletteTextX = 542, swapTextX = 640, statusTextY = 0;
const int animTextX = 400, animTextY = 430;
const int animLabelX = 269, animLabelY = 390;
// The frame preview's 64 x 64 picture.
const int animPreviewX = 330, animPreviewY = 378;
// The lines whose length changes are cleared as wide as their longest text: the mode line's map
// form (36 half-width characters) and the animation line with 16/16 frames (17).
const int statusCharWidth = 7, statusLineHeight = 15;
const int zoomTextLongest = 36, animTextLongest = 17;

// ---- the controls ---------------------------------------------------------------------------------
// The palette exchange buttons, to the right of the first width: sixteen squares in a column.
const int palSwapX = 650, palSwapY = 20, palSwapSide = 16;

struct ControlPlace {
  const char* label;
  int id, x, y, w, h;
};
// The push buttons in creation order, with the palette exchange buttons in their place between
// the two lists.
const ControlPlace buttonsBeforeSwap[] = {
    {"UNDO", idUndo, 10, 278, 64, 32},          {"縮小", idZoomOut, 74, 278, 64, 32},
    {"拡大", idZoomIn, 138, 278, 64, 32},       {"ｸﾞﾘｯﾄﾞ", idGrid, 202, 278, 64, 32},
    {"←", idLeft, 16, 398, 26, 32},             {"→", idRight, 74, 398, 26, 32},
    {"↑", idUp, 42, 388, 32, 26},               {"↓", idDown, 42, 414, 32, 26},
    {"上下反転", idFlipTopBottom, 104, 368, 80, 22}, {"左右反転", idFlipLeftRight, 104, 390, 80, 22},
    {"コピー", idCopy, 184, 368, 80, 22},        {"貼り付け", idPaste, 184, 390, 80, 22},
    {"SAVE", idSave, 104, 420, 80, 26},          {"LOAD", idLoad, 184, 420, 80, 26},
    {"W_View", idViewMode, 269, 368, 60, 20},
};
const ControlPlace buttonsAfterSwap[] = {
    {"ｱﾆﾒ", idAnim, 395, 384, 50, 20},      {"add", idAnimAdd, 269, 406, 60, 20},
    {"clear", idAnimClear, 269, 426, 60, 20}, {"MAP", idMap, 269, 288, 60, 20},
    {"cｿｰｽ", idCSource, 570, 430, 60, 20},  {"データ", idChrData, 670, 430, 60, 20},
};
const ControlPlace trackbarPlace = {"", idTrackbar, 395, 404, 50, 20};
const ControlPlace hexPanelPlace = {"", idHexPanel, 450, 380, 180, 50};

// The frames drawn around the two pictures (outline corners, inclusive).
const int viewFrameX0 = viewAreaX - 1, viewFrameY0 = viewAreaY - 1;
const int viewFrameX1 = viewAreaX + viewAreaSide - 1, viewFrameY1 = viewAreaY + viewAreaSide - 1;
const int sheetFrameX0 = sheetViewX - 1, sheetFrameY0 = sheetViewY - 1;
const int sheetFrameX1 = sheetViewX + sheetSide, sheetFrameY1 = sheetViewY + sheetSide;
