// One pen step of the whole window on the headless backend: the pointer move during a pen
// gesture, the line it draws, the refresh that follows (the magnifier in sheet mode; the map
// window's hex text set into the panel in map mode) and the paint of the client area. It leaves
// out what a display costs: the glyphs of the status texts (recorded, not drawn), the widgets and
// the flush; the Qt benchmark's Qt_PenStepSheetFlushed has them. The reference is a memcpy of one
// 640 x 480 frame of 32-bit pixels.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "app/app.h"
#include "bench/reference.h"
#include "edit/edit.h"
#include "map/map.h"
#include "platform/headless/headless.h"
#include "tests/fixtures.h"
#include "tests/window_fixture.h"

namespace {

const size_t frameBytes = 640 * 480 * 4;

void Window_FrameMemcpyReference(benchmark::State& state) { MemcpyReference(state, frameBytes); }
BENCHMARK(Window_FrameMemcpyReference);

// The view area's top-left corner in client coordinates.
const int areaX = 10, areaY = 20;

// Begins a pen gesture at (dx, dy) of the view area of the started window.
void StartPenGesture(int dx, int dy) {
  tool = 0;
  brush = 0;
  HeadlessLeftDown(areaX + dx, areaY + dy);
  HeadlessRunUntilIdle();
}

// Moves the pointer back and forth between two points of the view area, one step per iteration,
// each through the queue and the window procedure like a real move.
void PenSteps(benchmark::State& state, int dxA, int dxB, int dy) {
  int paintsBefore = HeadlessPaintCount();
  bool toB = true;
  for (auto _ : state) {
    int dx = toB ? dxB : dxA;
    HeadlessMouseMove(areaX + dx, areaY + dy);
    HeadlessRunUntilIdle();
    toB = !toB;
    benchmark::ClobberMemory();
  }
  // Every step must have painted the window, or the figure measures less than it says.
  if (HeadlessPaintCount() - paintsBefore < (int)state.iterations()) state.SkipWithError("a step did not paint");
  HeadlessLeftUp(areaX + dxA, areaY + dy);
  HeadlessRunUntilIdle();
}

// Sheet mode at magZoom 2: each step is a 32-pixel line (2 client pixels per sheet pixel).
void Window_PenStepSheet(benchmark::State& state) {
  static std::string dir = MakeStartupDir();
  StartWindowIn(dir);
  for (int i = 0; i < 4 && magZoom > 2; i++) ZoomCommand(0);
  StartPenGesture(20, 100);
  if (magZoom != 2 || mapMode != 0 || dragActive != 1) state.SkipWithError("not a sheet-mode pen gesture at zoom 2");
  PenSteps(state, 20, 20 + 2 * 31, 100);
  state.SetLabel("headless: no glyphs drawn, no flush to a display; vs Window_FrameMemcpyReference <= 16");
}
BENCHMARK(Window_PenStepSheet);

// Map mode at mapZoom 4: each step places 32 tiles along a line, writes the map window's hex
// text, sets it into the panel and repaints.
void Window_PenStepMap(benchmark::State& state) {
  static std::string dir = MakeStartupDir();
  StartWindowIn(dir);
  HeadlessClick(idMap);
  HeadlessRunUntilIdle();
  for (int i = 0; i < 4 && mapZoom > 4; i++) ZoomCommand(0);
  StartPenGesture(20, 100);
  if (mapMode != 1 || mapZoom != 4 || dragActive != 1) state.SkipWithError("not a map-mode pen gesture at zoom 4");
  PenSteps(state, 20, 20 + 4 * 31, 100);
  state.SetLabel("headless: no glyphs drawn, no flush to a display; vs Window_FrameMemcpyReference <= 20");
}
BENCHMARK(Window_PenStepMap);

// One whole repaint of the window in sheet mode, without the text drawing of a real font (the
// headless backend records the texts); the Qt benchmark times it with the real text.
void Window_PaintSheetHeadless(benchmark::State& state) {
  static std::string dir = MakeStartupDir();
  StartWindowIn(dir);
  int paintsBefore = HeadlessPaintCount();
  for (auto _ : state) {
    InvalidateRect(hwndMain, nullptr, FALSE);
    UpdateWindow(hwndMain);
    benchmark::ClobberMemory();
  }
  if (HeadlessPaintCount() - paintsBefore < (int)state.iterations()) state.SkipWithError("a repaint did not paint");
  state.SetLabel("vs Window_FrameMemcpyReference");
}
BENCHMARK(Window_PaintSheetHeadless);

}  // namespace
