// The geometry of the main window's client area: where each picture, panel, status text and
// control sits. Painting draws at these positions and hit-testing reads the same ones, so a
// position is written once. Client coordinates, x to the right, y down; "side" is a square's edge.
#pragma once

#include "anim/anim.h"
#include "map/map.h"

// ---- the view area: the magnifier, or in map mode the map view ----------------------------------
const int viewAreaX = mapViewLeft, viewAreaY = mapViewTop, viewAreaSide = mapViewSide;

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
// The lines whose length changes are cleared as wide as their longest text: the mode line's map
// form (36 half-width characters) and the animation line with 16/16 frames (17).
const int statusCharWidth = 7, statusLineHeight = 15;
const int zoomTextLongest = 36, animTextLongest = 17;

// ---- the palette exchange buttons, to the right of the first width -------------------------------
const int palSwapX = 650, palSwapY = 20, palSwapSide = 16;

// The frames drawn around the two pictures (outline corners, inclusive).
const int viewFrameX0 = viewAreaX - 1, viewFrameY0 = viewAreaY - 1;
const int viewFrameX1 = viewAreaX + viewAreaSide - 1, viewFrameY1 = viewAreaY + viewAreaSide - 1;
const int sheetFrameX0 = sheetViewX - 1, sheetFrameY0 = sheetViewY - 1;
const int sheetFrameX1 = sheetViewX + sheetSide, sheetFrameY1 = sheetViewY + sheetSide;
