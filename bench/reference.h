// The reference loops the benchmarks measure themselves against, in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

// memcpy of n bytes between two page-aligned buffers. The alignment is chosen, not left to the
// allocator: on some processors (AMD Zen) the string move that glibc uses for copies of this size
// runs more than ten times slower when the destination lies a few bytes past a 64-byte boundary
// relative to the source, which two vectors of a quarter megabyte happen to give; a reference
// that slow would flatter every figure measured against it.
inline void MemcpyReference(benchmark::State& state, size_t n) {
  size_t rounded = (n + 4095) / 4096 * 4096;
  auto* from = static_cast<uint8_t*>(std::aligned_alloc(4096, rounded));
  auto* to = static_cast<uint8_t*>(std::aligned_alloc(4096, rounded));
  memset(from, 0x5A, n);
  memset(to, 0, n);
  for (auto _ : state) {
    memcpy(to, from, n);
    benchmark::DoNotOptimize(to);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)n);
  std::free(from);
  std::free(to);
}
