// Colour reduction of a full sheet with all 4096 masked colours present, against one plain
// histogram pass over the same 65536 pixels as the reference: the figure is their ratio.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "sheet/sheet.h"
#include "tests/fixtures.h"

static std::vector<uint32_t> FullColourPicture() {
  std::vector<uint32_t> p(65536);
  uint32_t state = 12345;
  for (int i = 0; i < 65536; i++) {
    state = state * 1664525u + 1013904223u;
    // Every masked colour 16 times, each pixel with its own low nibbles, in a scattered order.
    uint32_t key = (uint32_t)(i * 2654435761u >> 20);
    uint32_t level = (key & 0xF00) << 12 | (key & 0x0F0) << 8 | (key & 0x00F) << 4;
    p[i] = level | (state >> 8 & 0x0F0F0F);
  }
  return p;
}

static void Reduce_Colours(benchmark::State& state) {
  ResetEditorState();
  MakeSheet(0);
  std::vector<uint32_t> picture = FullColourPicture();
  for (auto _ : state) {
    state.PauseTiming();
    memcpy(ChrSheet, picture.data(), picture.size() * 4);
    state.ResumeTiming();
    ReduceColours();
    benchmark::DoNotOptimize(Pal[15]);
    benchmark::ClobberMemory();
  }
  state.SetLabel("vs Reduce_HistogramReference <= 4");
  ResetEditorState();
}
BENCHMARK(Reduce_Colours);

static void Reduce_HistogramReference(benchmark::State& state) {
  std::vector<uint32_t> picture = FullColourPicture();
  static uint32_t count[4096];
  for (auto _ : state) {
    memset(count, 0, sizeof count);
    for (uint32_t p : picture) count[(p >> 12 & 0xF00) | (p >> 8 & 0x0F0) | (p >> 4 & 0x00F)]++;
    benchmark::DoNotOptimize(count);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(Reduce_HistogramReference);
