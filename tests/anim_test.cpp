// The animation preview: the frame table, playback timing on the fake clock (throttle, cycles,
// wrapping tick counts, repaints) and the frame drawn into the preview square.
#include <gtest/gtest.h>

#include "anim/anim.h"
#include "app/app.h"
#include "platform/headless/headless.h"
#include "sheet/sheet.h"
#include "tests/fixtures.h"

namespace {

LRESULT TestWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// A plain top-level window standing in for the main window.
HWND MakeTestWindow() {
  WNDCLASS wc = {};
  wc.lpfnWndProc = TestWndProc;
  wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
  wc.lpszClassName = "AnimTestWindow";
  RegisterClass(&wc);
  HWND w = CreateWindow("AnimTestWindow", "anim", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr,
                        nullptr, nullptr, nullptr);
  ShowWindow(w, SW_SHOWDEFAULT);
  return w;
}

void PaintFrame(HWND w) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w, &ps);
  DrawAnimFrame(dc);
  EndPaint(w, &ps);
}

// Three frames, playing, interval ms per frame, the clock at start.
void StartPlayback(int interval, DWORD start) {
  AddAnimFrame(0, 16, 0, 16);
  AddAnimFrame(16, 32, 0, 16);
  AddAnimFrame(32, 48, 0, 16);
  animInterval = interval;
  animOn = 1;
  HeadlessSetClock(start);
  AnimTick();
}

const int previewX = 330, previewY = 378;

}  // namespace

TEST(AnimFrames, SeventeenthFrameIsIgnored) {
  ResetEditorState();
  for (int i = 0; i < 17; i++) AddAnimFrame(8 * i, 8 * i + 8, i, i + 8);
  EXPECT_EQ(animCount, 16);
  EXPECT_EQ(animIndex, 15);
  EXPECT_EQ(animFrames[15].x0, 120);
  EXPECT_EQ(animFrames[15].y1, 23);
  EXPECT_EQ(animFrames[0].x1, 8);
}

TEST(AnimFrames, ClearEmptiesTheTableAndStops) {
  ResetEditorState();
  StartPlayback(500, 5000);
  HeadlessSetClock(5600);
  AnimTick();
  ASSERT_EQ(animShown, 1u);
  ClearAnimFrames();
  EXPECT_EQ(animCount, 0);
  EXPECT_EQ(animIndex, 0);
  EXPECT_EQ(animShown, 0u);
  EXPECT_EQ(animOn, 0);
  EXPECT_EQ(animFrames[0].x1, 0);
  EXPECT_EQ(animFrames[0].y1, 0);
  EXPECT_EQ(animFrames[1].x0, 16);  // out of use, kept
  EXPECT_EQ(animStart, 5000u);
}

TEST(AnimPlayback, ThreeFramesRunOutAndStartOver) {
  ResetEditorState();
  StartPlayback(500, 10000);
  EXPECT_EQ(animStart, 10000u);
  EXPECT_EQ(animShown, 0u);
  struct Step {
    DWORD at;
    uint32_t shown;
    uint32_t start;
  };
  const Step steps[] = {
      {10448, 0, 10000}, {10500, 1, 10000}, {11200, 2, 10000},
      {11600, 2, 0},  // ran out: the last frame stays and the cycle ends
      {11660, 0, 11660}, {12160, 1, 11660},
  };
  for (const Step& s : steps) {
    HeadlessSetClock(s.at);
    AnimTick();
    EXPECT_EQ(animShown, s.shown) << s.at;
    EXPECT_EQ(animStart, s.start) << s.at;
    EXPECT_EQ(animLastTick, s.at);
  }
}

TEST(AnimPlayback, StepsAreThrottledByATenthOfTheInterval) {
  struct Case {
    int interval;
    DWORD minGap;  // the shortest gap after which a step works
  };
  const Case cases[] = {{100, 12}, {500, 52}, {1100, 112}};
  for (const Case& c : cases) {
    ResetEditorState();
    StartPlayback(c.interval, 20000);
    HeadlessSetClock(20000 + c.minGap - 1);
    AnimTick();
    EXPECT_EQ(animLastTick, 20000u) << c.interval;
    HeadlessSetClock(20000 + c.minGap);
    AnimTick();
    EXPECT_EQ(animLastTick, 20000u + c.minGap) << c.interval;
  }
  // At 100 ms each frame lasts 100 ms.
  ResetEditorState();
  StartPlayback(100, 30000);
  HeadlessSetClock(30099);
  AnimTick();
  EXPECT_EQ(animShown, 0u);
  HeadlessSetClock(30112);
  AnimTick();
  EXPECT_EQ(animShown, 1u);
}

TEST(AnimPlayback, TickCountsWrap) {
  ResetEditorState();
  StartPlayback(500, 0xFFFFFF00u);
  // The throttle holds next to the wrap: 4 ms after a step just below it nothing happens,
  // although the last step's tick plus the throttle lies beyond the wrap.
  HeadlessSetClock(0xFFFFFFF0u);
  AnimTick();
  ASSERT_EQ(animLastTick, 0xFFFFFFF0u);
  HeadlessSetClock(0xFFFFFFF4u);
  AnimTick();
  EXPECT_EQ(animLastTick, 0xFFFFFFF0u);
  // 0x100 + 0x100 = 512 ms into the cycle: frame 1.
  HeadlessSetClock(0x00000100u);
  AnimTick();
  EXPECT_EQ(animLastTick, 0x100u);
  EXPECT_EQ(animShown, 1u);
}

TEST(AnimPlayback, LongPauseShowsTheLastFrameThenStartsOver) {
  ResetEditorState();
  StartPlayback(500, 40000);
  animOn = 0;
  HeadlessSetClock(90000);
  animOn = 1;
  AnimTick();
  EXPECT_EQ(animShown, 2u);
  EXPECT_EQ(animStart, 0u);
  HeadlessSetClock(90060);
  AnimTick();
  EXPECT_EQ(animShown, 0u);
  EXPECT_EQ(animStart, 90060u);
}

TEST(AnimPlayback, NoFramesNothingAdvances) {
  ResetEditorState();
  animOn = 1;
  HeadlessSetClock(50000);
  AnimTick();
  EXPECT_EQ(animShown, 0u);
  EXPECT_EQ(animLastTick, 0u);
  EXPECT_EQ(animStart, 0u);
}

// The tick says whether it stepped; the idle branch of the loop repaints exactly then.
TEST(AnimPlayback, WorkingStepsRepaintTheMainWindow) {
  ResetEditorState();
  MakeSheet(0x123456);
  hwndMain = MakeTestWindow();
  StartPlayback(500, 60000);
  int exitCode = 0;
  while (MessageLoopStep(&exitCode) == 1) {
  }  // the window's own first paint; the tick just ran, so the idle step does nothing
  int painted = HeadlessPaintCount();
  HeadlessSetClock(60051);  // throttled
  EXPECT_EQ(AnimTick(), 0);
  EXPECT_EQ(MessageLoopStep(&exitCode), 0);
  EXPECT_EQ(HeadlessPaintCount(), painted);
  HeadlessSetClock(60052);
  EXPECT_EQ(MessageLoopStep(&exitCode), 0);
  EXPECT_EQ(HeadlessPaintCount(), painted + 1);
  HeadlessSetClock(60200);
  EXPECT_EQ(AnimTick(), 1);
}

TEST(AnimDraw, FrameIndexFollowsTheShownFrame) {
  ResetEditorState();
  MakeSheet(0x102030);
  HWND w = MakeTestWindow();
  AddAnimFrame(0, 16, 0, 16);
  AddAnimFrame(16, 32, 0, 16);
  EXPECT_EQ(animIndex, 1);  // one ahead of the shown frame until the next paint
  EXPECT_EQ(animShown, 0u);
  PaintFrame(w);
  EXPECT_EQ(animIndex, 0);
}

TEST(AnimDraw, FramesAreStretchedToTheSquare) {
  struct Case {
    int x0, y0, side;  // side 128 (magZoom 2) shrinks, side 8 (magZoom 32) is enlarged
  };
  const Case cases[] = {{128, 0, 128}, {40, 24, 8}, {0, 128, 128}};
  for (const Case& c : cases) {
    ResetEditorState();
    MakeSheet(0);
    // Every sheet pixel shows where it is: red from x, green from y; uniform in the squares that
    // one preview pixel samples, so the rounding of the stretch does not matter.
    int cell = c.side / 64 > 0 ? c.side / 64 : 1;
    for (int y = 0; y < 256; y++)
      for (int x = 0; x < 256; x++)
        SheetPixel(x, y) = (uint32_t)(((x / cell) & 0xFF) << 16 | ((y / cell) & 0xFF) << 8 | 0x5A);
    HWND w = MakeTestWindow();
    uint32_t left = HeadlessPixel(previewX - 1, previewY + 10);
    uint32_t below = HeadlessPixel(previewX + 10, previewY + 64);
    AddAnimFrame(c.x0, c.x0 + c.side, c.y0, c.y0 + c.side);
    PaintFrame(w);
    int scale = 64 / c.side > 0 ? 64 / c.side : 1;  // preview pixels per sheet cell
    for (int j = 0; j < 64; j++)
      for (int i = 0; i < 64; i++) {
        int sx = c.x0 / cell + i / scale, sy = c.y0 / cell + j / scale;
        uint32_t want = (uint32_t)((sx & 0xFF) << 16 | (sy & 0xFF) << 8 | 0x5A);
        ASSERT_EQ(HeadlessPixel(previewX + i, previewY + j), want)
            << "frame at " << c.x0 << "," << c.y0 << " preview " << i << "," << j;
      }
    EXPECT_EQ(HeadlessPixel(previewX - 1, previewY + 10), left);
    EXPECT_EQ(HeadlessPixel(previewX + 10, previewY + 64), below);
  }
}

TEST(AnimDraw, SheetEditsShowAndEmptyFramesDrawNothing) {
  ResetEditorState();
  MakeSheet(0x00A0B0);
  HWND w = MakeTestWindow();
  AddAnimFrame(40, 48, 24, 32);
  PaintFrame(w);
  EXPECT_EQ(HeadlessPixel(previewX + 63, previewY + 63), 0x00A0B0u);
  SheetPixel(47, 31) = 0xF00000;  // inside the stored frame
  PaintFrame(w);
  EXPECT_EQ(HeadlessPixel(previewX + 63, previewY + 63), 0xF00000u);
  EXPECT_EQ(HeadlessPixel(previewX + 55, previewY + 55), 0x00A0B0u);
  // After "clear" frame 0 is empty: the preview keeps whatever the window holds.
  ClearAnimFrames();
  SheetPixel(47, 31) = 0x0000F0;
  PaintFrame(w);
  EXPECT_EQ(HeadlessPixel(previewX + 63, previewY + 63), 0xF00000u);
}
