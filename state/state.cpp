// The shared state (see state.h) and its values at program load.
#include "state/state.h"

int32_t mapMode = 0;
int32_t tool = toolPen;
int32_t brush = 0;
uint8_t curTile = 0;
int8_t magZoom = 16;
int32_t viewX0 = 0, viewY0 = 0;
int32_t viewX1 = 0, viewY1 = 0;
int32_t gridOn = 1;

void ResetSharedState() {
  mapMode = 0;
  tool = toolPen;
  brush = 0;
  curTile = 0;
  magZoom = 16;
  viewX0 = viewY0 = viewX1 = viewY1 = 0;
  gridOn = 1;
}
