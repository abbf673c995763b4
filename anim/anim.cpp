// Animation frames and playback: frames are appended from the view rectangle, the idle branch of
// the message loop steps playback by the tick count, and painting draws the shown frame stretched
// into the 64 x 64 frame preview.
#include "anim/anim.h"

#include "sheet/sheet.h"

void AddAnimFrame(int x0, int x1, int y0, int y1) {
  if (animCount >= animMax) return;  // the table is full
  animFrames[animCount] = AnimFrame{x0, x1, y0, y1};
  if (animCount != 0) animIndex = animIndex + 1;
  animCount = animCount + 1;
}

void ClearAnimFrames() {
  animCount = 0;
  animIndex = 0;
  animShown = 0;
  animOn = 0;
  animFrames[0] = AnimFrame{0, 0, 0, 0};
}

int AnimTick() {
  if (animCount <= 0) return 0;  // nothing to advance; animCount - 1 would name no frame
  uint32_t interval = animInterval > 0 ? (uint32_t)animInterval : 1;
  uint32_t now = GetTickCount();
  // At most about ten working steps per interval. Measured as time elapsed since the last step,
  // so that the throttle also holds when the tick count wraps.
  if (now - animLastTick <= interval / 10 + 1) return 0;
  animLastTick = now;
  if (animStart == 0) animStart = now;
  animShown = (now - animStart) / interval;
  if (animShown > (uint32_t)(animCount - 1)) {
    // The cycle has run out: the last frame stays, and the next step starts a new cycle.
    animShown = (uint32_t)(animCount - 1);
    animStart = 0;
  }
  return 1;
}

uint32_t AnimMsUntilTick() {
  if (animCount <= 0) return 0;
  uint32_t interval = animInterval > 0 ? (uint32_t)animInterval : 1;
  uint32_t elapsed = GetTickCount() - animLastTick, throttle = interval / 10 + 1;
  return elapsed > throttle ? 0 : throttle + 1 - elapsed;
}

void DrawAnimFrame(HDC dc) {
  animIndex = (int32_t)animShown;
  if (animShown >= (uint32_t)animMax || !chrSheetBlock) return;
  AnimFrame f = animFrames[animShown];
  int w = f.x1 - f.x0, h = f.y1 - f.y0;
  if (w <= 0 || h <= 0) return;  // an empty frame leaves the background as it is
  if (f.x0 < 0 || f.y0 < 0 || f.x1 > sheetWidth || f.y1 > sheetHeight) return;  // not on the sheet
  // Stored rows run bottom-up, so the rectangle's source row is counted from the bottom.
  StretchDIBits(dc, animPreviewX, animPreviewY, animPreviewSide, animPreviewSide, f.x0,
                sheetHeight - f.y1, w, h, ChrSheet, DibInfo(chrSheetBlock), DIB_RGB_COLORS,
                SRCCOPY);
}
