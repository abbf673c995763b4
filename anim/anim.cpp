// Animation frames and playback: frames are appended from the view rectangle, the idle branch of
// the message loop steps playback by the tick count it reads, and the shown frame is stretched
// into the 64 x 64 picture of the frame preview.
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

int AnimStep(uint32_t now) {
  if (animCount <= 0) return 0;  // nothing to advance; animCount - 1 would name no frame
  uint32_t interval = animInterval > 0 ? (uint32_t)animInterval : 1;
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

uint32_t AnimMsUntilStep(uint32_t now) {
  if (animCount <= 0) return 0;
  uint32_t interval = animInterval > 0 ? (uint32_t)animInterval : 1;
  uint32_t elapsed = now - animLastTick, throttle = interval / 10 + 1;
  return elapsed > throttle ? 0 : throttle + 1 - elapsed;
}

int RenderAnimFrame() {
  animIndex = (int32_t)animShown;
  if (animShown >= (uint32_t)animMax || !chrSheetBlock) return 0;
  AnimFrame f = animFrames[animShown];
  int w = f.x1 - f.x0, h = f.y1 - f.y0;
  if (w <= 0 || h <= 0) return 0;  // an empty frame leaves the preview as it is
  if (f.x0 < 0 || f.y0 < 0 || f.x1 > sheetWidth || f.y1 > sheetHeight) return 0;  // not on the sheet
  const int side = animPreviewSide;
  if (!animPreviewBlock) animPreviewBlock = AllocDibBuffer(side, side, side * side);
  if (!animPreviewBlock) return 0;
  // Nearest neighbour: preview pixel (i, j) shows sheet pixel (x0 + i * w / 64, y0 + j * h / 64),
  // both pictures stored bottom-up.
  uint32_t* px = DibPixels(animPreviewBlock);
  int column[side];
  for (int i = 0; i < side; i++) column[i] = f.x0 + i * w / side;
  for (int j = 0; j < side; j++) {
    const uint32_t* src = &SheetPixel(0, f.y0 + j * h / side);
    uint32_t* dst = px + (side - 1 - j) * side;
    for (int i = 0; i < side; i++) dst[i] = src[column[i]];
  }
  return 1;
}
