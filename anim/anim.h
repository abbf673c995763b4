// The animation preview: up to sixteen frames taken from the view rectangle, played in a 64 x 64
// area at the trackbar's interval, stepped from the idle branch of the message loop.
#pragma once

#include <cstdint>

struct AnimFrame {
  int32_t x0, x1, y0, y1;  // sheet rectangle, half-open, y downwards
};

const int animMax = 16;

const int animPreviewSide = 64;  // the frame preview's picture is 64 x 64 pixels

extern AnimFrame animFrames[animMax];  // entries 0..animCount-1 are in use
extern int32_t animCount;              // frames in use
extern int32_t animOn;                 // playback running
extern int32_t animInterval;           // milliseconds per frame, from the trackbar
extern uint32_t animShown;             // frame the preview shows
extern uint32_t animStart;             // tick at which the current cycle started; 0 = none
extern uint32_t animLastTick;          // tick of the last step that did work
extern int32_t animIndex;              // frame counter of the status line (shown + 1)
extern uint8_t* animPreviewBlock;      // DibBuffer of the preview's picture; null until rendered

void AddAnimFrame(int x0, int x1, int y0, int y1);
void ClearAnimFrames();
// One playback step when due at tick count now: 1 when it stepped (the caller repaints), 0 when it
// did nothing.
int AnimStep(uint32_t now);
// Milliseconds from now until AnimStep next does work (0: it would now), by the same throttle.
uint32_t AnimMsUntilStep(uint32_t now);
// The shown frame stretched into animPreviewBlock (made at the first frame shown), and the frame
// counter set to it. 1 done; 0 when the frame is empty or not on the sheet, the block then as it
// was (the preview keeps what it showed).
int RenderAnimFrame();
void ResetAnimState();                 // the table and playback back to their program-load state
