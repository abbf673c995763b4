// The animation preview: up to sixteen frames taken from the view rectangle, played in a 64 x 64
// area at the trackbar's interval, stepped from the idle branch of the message loop.
#pragma once

#include <cstdint>

#include "platform/win.h"

struct AnimFrame {
  int32_t x0, x1, y0, y1;  // sheet rectangle, half-open, y downwards
};

const int animMax = 16;

// The frame preview's square in the client area.
const int animPreviewX = 330;
const int animPreviewY = 378;
const int animPreviewSide = 64;

extern AnimFrame animFrames[animMax];  // entries 0..animCount-1 are in use
extern int32_t animCount;              // frames in use
extern int32_t animOn;                 // playback running
extern int32_t animInterval;           // milliseconds per frame, from the trackbar
extern uint32_t animShown;             // frame the preview shows
extern uint32_t animStart;             // tick at which the current cycle started; 0 = none
extern uint32_t animLastTick;          // tick of the last step that did work
extern int32_t animIndex;              // frame counter of the status line (shown + 1)

void AddAnimFrame(int x0, int x1, int y0, int y1);
void ClearAnimFrames();
// One playback step when due: 1 when it stepped (the caller repaints), 0 when it did nothing.
int AnimTick();
// Milliseconds until AnimTick next does work (0: it would now), by the same throttle.
uint32_t AnimMsUntilTick();
void DrawAnimFrame(HDC dc);
void ResetAnimState();                 // the table and playback back to their program-load state
