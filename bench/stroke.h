// The pen stroke of the pen-step benchmarks: every step changes every pixel (or map cell) it goes
// over, so that a step costs what a real stroke over the picture costs and never what a step over
// pixels already of the pen's colour costs (nothing changes, nothing is pushed).
//
// The pointer goes back and forth between two points of one row, 31 cells apart (a line of 32),
// and the ink changes between two values before every step, so each line is drawn over the other
// ink. The ink is state the tools read (the current colour or tile), set directly as a click on
// the palette or the sheet would set it; setting it is a store of a word or two beside the step.
#pragma once

#include <benchmark/benchmark.h>

const int strokeStep = 31;  // cells a step moves the pointer; it draws 32

// press(x), move(x), release(x) take the cell of the row; ink(n) selects ink n % 2. The gesture is
// pressed at cell 0 in ink 0 before the timing starts and let go after it.
template <class Press, class Move, class Release, class Ink>
void FreshStrokeSteps(benchmark::State& state, Press press, Move move, Release release, Ink ink) {
  ink(0);
  press(0);
  int n = 0;
  for (auto _ : state) {
    n++;
    ink(n);
    move(n % 2 ? strokeStep : 0);
    benchmark::ClobberMemory();
  }
  release(n % 2 ? strokeStep : 0);
}
