// Pixel editing hot paths: rendering the magnifier at each zoom, and the sheet fill over the
// largest view. Each has a reference loop over the same bytes in the same run, so the figure
// to read is the ratio of the two; the label names the reference and the accepted ratio.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/reference.h"
#include "edit/edit.h"
#include "sheet/sheet.h"
#include "tests/fixtures.h"

namespace {

void SetUpSheet() {
  ResetEditorState();
  MakeSheet(0);
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 256; x++) SheetPixel(x, y) = (uint32_t)((x * 7 + y * 13) & 0xF) * 0x101010u;
  AllocMagnifier();
}

// RenderMagnifier with the grid on, argument = zoom.
void Magnifier_Render(benchmark::State& state) {
  SetUpSheet();
  gridOn = 1;
  int8_t zoom = (int8_t)state.range(0);
  for (auto _ : state) {
    RenderMagnifier(0, 0, zoom);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 255 * 255 * 4);
  state.SetLabel("vs Magnifier_MemcpyReference <= 3");
}
BENCHMARK(Magnifier_Render)->Arg(2)->Arg(4)->Arg(8)->Arg(16)->Arg(32);

// Reference: a memcpy of the magnifier picture's 255 x 255 x 4 bytes.
void Magnifier_MemcpyReference(benchmark::State& state) { MemcpyReference(state, 255 * 255 * 4); }
BENCHMARK(Magnifier_MemcpyReference);

// The fill tool's press: clear the visited flags and fill a uniform 128 x 128 view from its
// corner with brush 0 (the case that nests deepest in the nested fill). The colour alternates, so
// that every fill recolours all 16384 pixels.
void Fill_Sheet128(benchmark::State& state) {
  ResetEditorState();
  MakeSheet(0x111111);
  brush = 0;
  uint32_t colour = 0xF00000;
  for (auto _ : state) {
    ClearVisitMap();
    FillSheet(0, 0, colour, 0, 128, 0, 128);
    benchmark::ClobberMemory();
    colour ^= 0x0F0000;  // alternate, so that every fill finds work to do
  }
  state.SetLabel("vs Fill_PlainLoopReference <= 6");
}
BENCHMARK(Fill_Sheet128);

// Reference: clearing the visited flags and writing the same 16384 pixels with a plain loop.
void Fill_PlainLoopReference(benchmark::State& state) {
  ResetEditorState();
  MakeSheet(0x111111);
  uint32_t colour = 0xF00000;
  for (auto _ : state) {
    memset(VisitMap, 0, sizeof VisitMap);
    benchmark::ClobberMemory();
    uint32_t* pixels = ChrSheet;  // what SheetPixel addresses, held in a local as a plain loop would
    for (int y = 0; y < 128; y++)
      for (int x = 0; x < 128; x++) pixels[x + (255 - y) * 256] = colour;
    benchmark::ClobberMemory();
    colour ^= 0x0F0000;
  }
}
BENCHMARK(Fill_PlainLoopReference);

}  // namespace
