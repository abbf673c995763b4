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
#include "app/layout.h"
#include "bench/reference.h"
#include "bench/stroke.h"
#include "edit/edit.h"
#include "map/map.h"
#include "sheet/sheet.h"
#include "platform/headless/headless.h"
#include "tests/fixtures.h"
#include "tests/window_fixture.h"

namespace {

const size_t frameBytes = 640 * 480 * 4;

void Window_FrameMemcpyReference(benchmark::State& state) { MemcpyReference(state, frameBytes); }
BENCHMARK(Window_FrameMemcpyReference);

// The view area's top-left corner in client coordinates.
const int areaX = 10, areaY = 20;

// A pen stroke on the headless window (bench/stroke.h) along the row at dy of the view area,
// `unit` client pixels a cell from dx = 20; each event goes through the queue and the window
// procedure like a real one. A move that did not paint the window, or a stroke whose last line
// is not in the last ink where the steps put it, makes the figure an error: it would measure less
// than it says.
template <class Ink, class Inked>
void HeadlessStroke(benchmark::State& state, int unit, Ink ink, Inked inked) {
  const int dy = 100;
  int unpainted = 0;
  bool whole = true;
  FreshStrokeSteps(
      state,
      [&](int c) {
        HeadlessLeftDown(areaX + 20 + unit * c, areaY + dy);
        HeadlessRunUntilIdle();
      },
      [&](int c) {
        int before = HeadlessPaintCount();
        HeadlessMouseMove(areaX + 20 + unit * c, areaY + dy);
        HeadlessRunUntilIdle();
        unpainted += HeadlessPaintCount() == before;
      },
      [&](int c) {
        whole = inked(20 / unit, dy / unit);
        HeadlessLeftUp(areaX + 20 + unit * c, areaY + dy);
        HeadlessRunUntilIdle();
      },
      ink);
  if (unpainted) state.SkipWithError("a step did not paint");
  if (!whole) state.SkipWithError("the last line is not where the steps drew it");
}

// Sheet mode at magZoom 2: each step is a 32-pixel line (2 client pixels per sheet pixel) over
// the other of two palette colours.
void Window_PenStepSheet(benchmark::State& state) {
  static std::string dir = MakeStartupDir();
  StartWindowIn(dir);
  for (int i = 0; i < 4 && magZoom > 2; i++) ZoomCommand(0);
  tool = 0;
  brush = 0;
  if (magZoom != 2 || mapMode != 0 || Pal[1] == Pal[2]) state.SkipWithError("not a sheet-mode pen at zoom 2 with two inks");
  HeadlessStroke(
      state, 2, [](int n) { SelectPalRow(n % 2 ? 2 : 1); },
      [](int x0, int y) {
        for (int x = x0; x <= x0 + strokeStep; x++)
          if (ChrSheet[(sheetHeight - 1 - (viewY0 + y)) * sheetWidth + viewX0 + x] != curColour) return false;
        return true;
      });
  state.SetLabel("headless: no glyphs drawn, no flush to a display; vs Window_FrameMemcpyReference <= 16");
}
BENCHMARK(Window_PenStepSheet);

// Map mode at mapZoom 4: each step places 32 tiles along a line over the other of two tiles,
// writes the map window's hex text, sets it into the panel and repaints.
void Window_PenStepMap(benchmark::State& state) {
  static std::string dir = MakeStartupDir();
  StartWindowIn(dir);
  HeadlessClick(idMap);
  HeadlessRunUntilIdle();
  for (int i = 0; i < 4 && mapZoom > 4; i++) ZoomCommand(0);
  tool = 0;
  brush = 0;
  if (mapMode != 1 || mapZoom != 4) state.SkipWithError("not a map-mode pen at zoom 4");
  HeadlessStroke(
      state, 4, [](int n) { curTile = n % 2 ? 2 : 1; },
      [](int x0, int y) {
        for (int x = x0; x <= x0 + strokeStep; x++)
          if (map_data[(mapOrgX + x) * 128 + mapOrgY + y] != curTile) return false;
        return true;
      });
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
  state.SetLabel("headless: no glyphs drawn, no flush to a display; vs Window_FrameMemcpyReference");
}
BENCHMARK(Window_PaintSheetHeadless);

}  // namespace
