// The animation table and playback state.
#include "anim/anim.h"
#include "sheet/sheet.h"

// Holds the frame table and playback position that adding, stepping and rendering share, and puts
// them back to their load values on reset.
AnimFrame animFrames[animMax];
int32_t animCount = 0;
int32_t animOn = 0;
// At 500, AnimStep works only once more than 500 / 10 + 1 = 51 ms have passed.
int32_t animInterval = 500;
uint32_t animShown = 0;
uint32_t animStart = 0;
uint32_t animLastTick = 0;
int32_t animIndex = 0;
uint8_t* animPreviewBlock = nullptr;

void ResetAnimState() {
  for (AnimFrame& f : animFrames) f = AnimFrame{0, 0, 0, 0};
  animCount = animOn = 0;
  animInterval = 500;
  // With animStart 0, the next working AnimStep starts a cycle at its own tick, from frame 0.
  animShown = animStart = animLastTick = 0;
  animIndex = 0;
  FreeDibBuffer(&animPreviewBlock);
}
