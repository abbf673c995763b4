// Whole-file reading and atomic whole-file writing, the only file access the editor uses.
// Readers get the file in one zero-filled block; writers hand over one finished block, which is
// written to a temporary file beside the target, flushed and renamed over it, so a failure at any
// point leaves the target as it was.
#pragma once

#include <cstddef>
#include <cstdint>

// Reads the whole file into a block taken with calloc (free it with free). Result: 1 done,
// 0 the file cannot be opened or read, -1 the file is larger than maxSize (nothing read).
int ReadFileBlock(const char* path, size_t maxSize, uint8_t** data, size_t* size);

// Writes size bytes as the whole new content of path. Result: 1 done, 0 failed (target untouched,
// the temporary file removed).
int WriteFileAtomic(const char* path, const void* data, size_t size);

// Test seam: when >= 0, the next writes fail once this many bytes of a file have been written,
// as a full disk would. -1 (the default) writes normally.
extern long long writeFailAfterBytes;
