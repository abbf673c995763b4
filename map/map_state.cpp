// The map and its view state.
#include "map/map.h"

uint8_t map_data[16384];
int32_t mapMode = 0;
uint8_t mapZoom = 16;
int32_t mapOrgX = 0, mapOrgY = 0;
int32_t mapCurX = 0, mapCurY = 0;
uint8_t curTile = 0;
