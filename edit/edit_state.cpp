// The pixel-editing state: view rectangle and zoom, tool and brush, gesture points, clipboard and
// undo snapshots.
#include "edit/edit.h"

int8_t magZoom = 16;
int32_t viewX0 = 0, viewY0 = 0;
int32_t viewX1 = 0, viewY1 = 0;
int32_t gridOn = 1;
uint8_t* magnifierBlock = nullptr;

int32_t tool = 0;
int32_t brush = 0;
int32_t startX = 0, startY = 0;
int32_t curX = 0, curY = 0;

uint32_t clipboard[32768];
int32_t clipWidth = 0;
uint8_t* undoBlock = nullptr;
uint32_t undoPal[16];
uint8_t undoMap[16384];
int32_t undoSheetTaken = 0;
int32_t undoMapTaken = 0;
