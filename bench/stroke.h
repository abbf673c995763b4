// The pen stroke of the pen-step benchmarks: every step goes over pixels (or map cells) that it
// changes, so that a step costs what a real stroke over the picture costs and never what a step
// over pixels already of the pen's colour costs (nothing changes, nothing is pushed).
//
// The stroke covers the view area row by row: in each row the pointer moves right in steps of 31
// cells (32 drawn, the first shared with the step before), then the button is let go and pressed
// again at the start of the next row with the timing paused. Before the timed steps one whole
// pass is drawn in the first ink; each timed pass after the last row takes the other ink, so
// each step puts its ink over the other one.
#pragma once

#include <benchmark/benchmark.h>

// The grid of the view area a stroke goes over: `cells` cells a side, `unit` client pixels each.
struct StrokeGrid {
  int cells;
  int unit;
};

const int strokeStep = 31;  // cells a step moves the pointer; it draws 32, one shared

// The client offset in the view area of the centre of cell `c`.
inline int StrokeAt(const StrokeGrid& g, int c) { return c * g.unit + g.unit / 2; }

// The points of one row: 0, 31, 62 ... as far as the row goes.
inline int StrokePoints(const StrokeGrid& g) { return (g.cells - 1) / strokeStep + 1; }

// Draws one whole pass untimed, then times the steps. press(x, y), move(x, y), release(x, y) take
// offsets in the view area; ink(n) selects ink n % 2 between passes (0 for the untimed pass).
template <class Press, class Move, class Release, class Ink>
void FreshStrokeSteps(benchmark::State& state, const StrokeGrid& g, Press press, Move move, Release release, Ink ink) {
  const int points = StrokePoints(g);
  ink(0);
  for (int row = 0; row < g.cells; row++) {
    press(StrokeAt(g, 0), StrokeAt(g, row));
    for (int p = 1; p < points; p++) move(StrokeAt(g, p * strokeStep), StrokeAt(g, row));
    release(StrokeAt(g, (points - 1) * strokeStep), StrokeAt(g, row));
  }
  int pass = 1, row = 0, point = 0;
  for (auto _ : state) {
    if (point == 0) {
      state.PauseTiming();
      if (row == 0) ink(pass);
      press(StrokeAt(g, 0), StrokeAt(g, row));
      state.ResumeTiming();
    }
    point++;
    move(StrokeAt(g, point * strokeStep), StrokeAt(g, row));
    benchmark::ClobberMemory();
    if (point == points - 1) {
      state.PauseTiming();
      release(StrokeAt(g, point * strokeStep), StrokeAt(g, row));
      point = 0;
      if (++row == g.cells) {
        row = 0;
        pass++;
      }
      state.ResumeTiming();
    }
  }
  if (point != 0) release(StrokeAt(g, point * strokeStep), StrokeAt(g, row));
}
